/* The analyser page's unpacker: the tool's module is held in the page as an LZMA stream (a
 * quarter smaller than the same module gzipped), and this small module, built from the LZMA
 * SDK's decoder (Debian's lzma-dev), unpacks it in the page before the worker compiles it.
 *
 * The page allocates both buffers with malloc, copies the packed bytes in and calls
 * TamoLzmaUnpack; the stream is the .lzma ("alone") format: 5 bytes of properties, the unpacked
 * size in 8 bytes (little-endian, which the page reads to size `dest`), then the data. */
#include <stdlib.h>

#include "LzmaDec.h"

static void* Allocate(void* self, size_t size) {
    (void)self;
    return malloc(size);
}

static void Release(void* self, void* address) {
    (void)self;
    free(address);
}

/* 0 when `src` (srcSize bytes) unpacks into exactly destSize bytes at `dest`; 1 when it is too
 * short to be a stream, is damaged, or unpacks to another size. */
int TamoLzmaUnpack(unsigned char* dest, size_t destSize, const unsigned char* src, size_t srcSize) {
    const size_t header = LZMA_PROPS_SIZE + 8;
    if (srcSize < header) {
        return 1;
    }
    ISzAlloc alloc = {Allocate, Release};
    ELzmaStatus status;
    SizeT unpacked = destSize;
    SizeT packed = srcSize - header;
    /* LZMA_FINISH_ANY: the stream may end with a marker after the last byte, which need not be
     * read once destSize bytes are out. */
    const SRes result = LzmaDecode(dest, &unpacked, src + header, &packed, src, LZMA_PROPS_SIZE,
                                   LZMA_FINISH_ANY, &status, &alloc);
    return result == SZ_OK && unpacked == destSize ? 0 : 1;
}
