// The resident memory of a process and all its descendants (the browser's renderers and
// workers), from /proc, in MB: what the analyser's tests and measurements call its memory.
import fs from 'node:fs';

export function residentMb(pid) {
  const children = (id) => {
    let list = [];
    try {
      list = fs.readFileSync(`/proc/${id}/task/${id}/children`, 'utf8').trim().split(/\s+/).filter(Boolean);
    } catch (error) {
      return [];
    }
    return list.concat(...list.map(children));
  };
  return [String(pid), ...children(pid)].reduce((sum, id) => {
    try {
      const rss = /VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${id}/status`, 'utf8'));
      return sum + (rss ? Number(rss[1]) / 1024 : 0);
    } catch (error) {
      return sum;
    }
  }, 0);
}
