  // ---- the polygons' names ---------------------------------------------------------------------

  const MAX_LABELS = 400;
  const LABEL_HEIGHT = 14;  // px a 12 px label takes, descenders included
  const LABEL_GAP = 4;      // px between a label beside its polygon and the polygon's box

  let textMeasure = null;
  function textWidth(text) {
    if (!textMeasure) {
      textMeasure = document.createElement('canvas').getContext('2d');
      textMeasure.font = '12px sans-serif';
    }
    return textMeasure.measureText(text).width;
  }

  // Whether the segment from (ax, ay) to (bx, by) meets the box (Liang and Barsky's clipping).
  function segmentMeetsBox(ax, ay, bx, by, box) {
    let t0 = 0, t1 = 1;
    const dx = bx - ax, dy = by - ay;
    const sides = [[-dx, ax - box.minX], [dx, box.maxX - ax], [-dy, ay - box.minY], [dy, box.maxY - ay]];
    for (let k = 0; k < 4; ++k) {
      const p = sides[k][0], q = sides[k][1];
      if (p === 0) {
        if (q < 0) return false;
      } else {
        const t = q / p;
        if (p < 0) t0 = Math.max(t0, t);
        else t1 = Math.min(t1, t);
        if (t0 > t1) return false;
      }
    }
    return true;
  }

  // Whether the loop's line, or (closed) its inside, meets the model box.
  function loopMeetsBox(loop, box) {
    if (!meets(loop.box, box)) return false;
    if (screenSize(loop.box) < TINY) return true;
    const line = loop.line;
    const count = line.length / 2;
    for (let k = 0; k + 1 < count + (loop.closed ? 1 : 0); ++k) {
      const i = 2 * k, j = 2 * ((k + 1) % count);
      if (segmentMeetsBox(line[i], line[i + 1], line[j], line[j + 1], box)) return true;
    }
    return loop.closed && inside(line, (box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2);
  }

  const encloses = function (outer, inner) {
    return outer.minX <= inner.minX && outer.maxX >= inner.maxX && outer.minY <= inner.minY && outer.maxY >= inner.maxY;
  };

  // Whether a label over the screen rectangle r would sit on another polygon: one whose line or
  // inside it meets, unless that polygon encloses the labelled one (a slab around its column),
  // where a name inside the column is still nearest its own.
  function onAnotherPolygon(polygon, r) {
    const box = { minX: (r.x0 - view.tx) / view.scale, maxX: (r.x1 - view.tx) / view.scale,
      minY: (view.ty - r.y1) / view.scale, maxY: (view.ty - r.y0) / view.scale };
    const found = scene.loopsIn(box.minX, box.minY, box.maxX, box.maxY);
    for (let k = 0; k < found.length; ++k) {
      const loop = scene.loops[found[k]];
      if (loop.polygon === polygon || encloses(loop.polygon.box, polygon.box)) continue;
      if (loopMeetsBox(loop, box)) return true;
    }
    return false;
  }

  // Whether the screen rectangle r lies inside the polygon's outline and clear of its holes, by
  // its corners and middle, and no line of the polygon crosses it.
  function insideOwn(polygon, r) {
    const outline = polygon.loops[0];
    if (!outline || !outline.closed) return false;
    const mx = function (x) { return (x - view.tx) / view.scale; };
    const my = function (y) { return (view.ty - y) / view.scale; };
    const box = { minX: mx(r.x0), maxX: mx(r.x1), minY: my(r.y1), maxY: my(r.y0) };
    if (!inside(outline.line, (box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2)) return false;
    return !polygon.loops.some(function (loop) { return loop.line.length >= 4 && loopMeetsBox(loop, box) && loop !== outline; }) &&
      !loopCrossesBox(outline, box);
  }
  function loopCrossesBox(loop, box) {
    const line = loop.line;
    const count = line.length / 2;
    for (let k = 0; k < count; ++k) {
      const i = 2 * k, j = 2 * ((k + 1) % count);
      if (segmentMeetsBox(line[i], line[i + 1], line[j], line[j + 1], box)) return true;
    }
    return false;
  }

  // Where a name may go, in order: inside the outline by its centroid, the middle of its box or
  // along the inside of its box's sides, then beside the polygon's box: right, left, below, above. Each is a screen rectangle with
  // the text's baseline.
  function labelPlaces(polygon, width) {
    const b = polygon.box;
    const x0 = X(b.minX), x1 = X(b.maxX), y0 = Y(b.maxY), y1 = Y(b.minY);
    const midY = (y0 + y1) / 2;
    const places = [];
    const rect = function (where, left, top) {
      places.push({ where: where, x0: left, y0: top, x1: left + width, y1: top + LABEL_HEIGHT, baseline: top + 11 });
    };
    const outline = polygon.loops[0];
    const c = outline && outline.answer.centroid;
    // Just above or below the centroid's mark, which the long-edge arrow leaves to the right.
    if (c && Number.isFinite(c[0]) && Number.isFinite(c[1])) {
      rect('inside', X(c[0]) - width / 2, Y(c[1]) - CENTROID_RADIUS - 2 - LABEL_HEIGHT);
      rect('inside', X(c[0]) - width / 2, Y(c[1]) + CENTROID_RADIUS + 2);
    }
    rect('inside', (x0 + x1 - width) / 2, midY - LABEL_HEIGHT / 2);
    // Along the inside of the box's sides, for an outline whose middle is a hole or outside it.
    rect('inside', (x0 + x1 - width) / 2, y0 + LABEL_GAP);
    rect('inside', (x0 + x1 - width) / 2, y1 - LABEL_GAP - LABEL_HEIGHT);
    rect('inside', x0 + LABEL_GAP, midY - LABEL_HEIGHT / 2);
    rect('inside', x1 - LABEL_GAP - width, midY - LABEL_HEIGHT / 2);
    rect('right', x1 + LABEL_GAP, midY - LABEL_HEIGHT / 2);
    rect('left', x0 - LABEL_GAP - width, midY - LABEL_HEIGHT / 2);
    rect('below', (x0 + x1 - width) / 2, y1 + LABEL_GAP);
    rect('above', (x0 + x1 - width) / 2, y0 - LABEL_GAP - LABEL_HEIGHT);
    return places;
  }

  // Names go inside or beside their polygon, biggest polygons first, each where it covers no
  // other name and sits on no other polygon (so that it reads as its own polygon's), and in view;
  // a polygon with no such place goes unnamed at this zoom (at most MAX_LABELS at a time).
  function drawLabels(shown) {
    const g = layers.labels;
    while (g.firstChild) g.removeChild(g.firstChild);
    const s = size();
    const order = Array.from(shown).sort(function (a, b) {
      return screenSize(scene.polygons[b].box) - screenSize(scene.polygons[a].box) || a - b;
    });
    const placed = [];
    const fragment = document.createDocumentFragment();
    for (let k = 0; k < order.length && placed.length < MAX_LABELS; ++k) {
      const polygon = scene.polygons[order[k]];
      const name = String(polygon.report.name);
      if (screenSize(polygon.box) < SMALL) continue;
      const width = textWidth(name);
      const place = labelPlaces(polygon, width).find(function (r) {
        if (r.x0 < 0 || r.y0 < 0 || r.x1 > s.w || r.y1 > s.h) return false;
        if (placed.some(function (o) { return r.x0 < o.x1 && o.x0 < r.x1 && r.y0 < o.y1 && o.y0 < r.y1; })) return false;
        if (r.where === 'inside' && !insideOwn(polygon, r)) return false;
        return !onAnotherPolygon(polygon, r);
      });
      if (!place) continue;
      placed.push(place);
      const text = document.createElementNS(SVG_NS, 'text');
      text.setAttribute('class', 'label');
      text.setAttribute('id', 'p' + polygon.p + '-label');
      text.setAttribute('data-place', place.where);
      text.setAttribute('x', f(place.x0));
      text.setAttribute('y', f(place.baseline));
      text.textContent = name;
      fragment.appendChild(text);
    }
    g.appendChild(fragment);
  }
