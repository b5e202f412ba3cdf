// Large blocks of the program's C++ allocations on transparent huge pages.
//
// A large result lives in a few large blocks: the editor's text, and its
// index of line starts, which grows by reallocation to 80 MB for 10,000,000
// lines, each step into fresh memory. On 4 KiB pages the kernel's work of
// handing out and clearing those pages was about a third of a Generate of
// 10,000,000 lines. Blocks of kLargeBlock bytes or more are therefore mapped
// here, aligned to a huge page and advised to use huge pages (where the
// system keeps them only for memory so advised); smaller ones, and large ones
// once kSlots are out, come from malloc as before. A slot table without locks
// tells delete which blocks are mapped.
//
// Linked into the program (and the window benchmark) only; under the
// sanitizers, which replace these operators themselves, it is left out.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

#include <sys/mman.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr size_t kPage = 4096;
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kLargeBlock = size_t{4} << 20;
constexpr size_t kSlots = 64;

struct Slot {
  std::atomic<void*> block{nullptr};
  std::atomic<size_t> size{0};
};

std::array<Slot, kSlots> g_slots;

size_t RoundUp(size_t value, size_t unit) { return (value + unit - 1) / unit * unit; }

// A mapping of `size` bytes (in whole pages) starting on a huge page; null
// when the system refuses. Its tail short of a huge page takes small pages,
// so that no more memory is used than asked for.
void* MapLarge(size_t size) {
  const size_t length = RoundUp(size, kPage);
  void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = RoundUp(start, kHugePage);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = start + length + kHugePage;
  if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
  void* block = reinterpret_cast<void*>(aligned);
  madvise(block, length, MADV_HUGEPAGE);
  return block;
}

void* Allocate(size_t size) {
  if (size >= kLargeBlock) {
    for (Slot& slot : g_slots) {
      void* expected = nullptr;
      // Reserve the slot with a marker, then fill it in.
      if (!slot.block.compare_exchange_strong(expected, reinterpret_cast<void*>(1))) continue;
      if (void* block = MapLarge(size)) {
        slot.size.store(RoundUp(size, kPage));
        slot.block.store(block);
        return block;
      }
      slot.block.store(nullptr);
      break;
    }
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void Release(void* block) noexcept {
  if (!block) return;
  for (Slot& slot : g_slots) {
    if (slot.block.load() != block) continue;
    munmap(block, slot.size.load());
    slot.block.store(nullptr);
    return;
  }
  std::free(block);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
void operator delete[](void* block, size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }

#endif
