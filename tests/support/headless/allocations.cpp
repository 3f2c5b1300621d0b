#include "allocations.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> made{0};
std::atomic<long> live{0};
std::atomic<long> bytes{0};
// Room in front of each block for its size, keeping the block aligned.
constexpr std::size_t HEADER = alignof(std::max_align_t);

}  // namespace

long allocationsMade() { return made; }
long liveAllocations() { return live; }
long liveBytes() { return bytes; }

// Kept out of line: inlined, the header arithmetic looks out of bounds to
// the compiler, and malloc() and free() mismatched with the new and delete
// expressions.
__attribute__((noinline)) void *operator new(std::size_t n) {
    char *p = static_cast<char *>(std::malloc(n + HEADER));
    if (!p) throw std::bad_alloc();
    *reinterpret_cast<std::size_t *>(p) = n;
    made++;
    live++;
    bytes += long(n);
    return p + HEADER;
}
__attribute__((noinline)) void operator delete(void *p) noexcept {
    if (!p) return;
    char *block = static_cast<char *>(p) - HEADER;
    live--;
    bytes -= long(*reinterpret_cast<std::size_t *>(block));
    std::free(block);
}
__attribute__((noinline)) void operator delete(void *p, std::size_t) noexcept {
    operator delete(p);
}
