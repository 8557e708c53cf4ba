// Many small values kept in blocks of a few tens of KiB rather than one heap object each or one
// array that grows by copying: TextBlocks for texts, BlockVector for values of a trivial type.
// Blocks of that size come from the heap that a process keeps (below the host's mmap threshold),
// so that filling them again takes no fresh pages. The lists of a ListView and the rows of a
// record set are kept this way. The first blocks are small and double up to the full size, so
// that the many record sets of a row or two take a few hundred bytes each, not 96 KiB.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace com {

// Texts kept one after another in blocks of up to 64 KiB (the first ones smaller), each text known
// by its place. A place stays valid as long as the TextBlocks; the texts never move.
class TextBlocks {
 public:
  // A text's place: in a block (the block's number in the high 16 bits of offset, the place in it in
  // the low 16), or, for a text longer than a block, the text of m_long at offset (size Long).
  struct Place {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
  };

  Place store(std::string_view text) {
    if (text.size() <= m_free) {  // the usual case: room in the last block
      if (text.empty()) return {};
      const std::size_t at = m_lastSize - m_free;
      std::memcpy(m_blocks.back().get() + at, text.data(), text.size());
      m_free -= text.size();
      return {static_cast<std::uint32_t>(((m_blocks.size() - 1) << BlockBits) | at),
              static_cast<std::uint32_t>(text.size())};
    }
    return storeElsewhere(text);
  }

  // The text at the place becomes `text`, where it was when it fits, else stored anew; the bytes it
  // no longer uses are counted in unused().
  void replace(Place& place, std::string_view text) {
    if (place.size != Long && text.size() <= place.size) {
      if (!text.empty()) std::memmove(at(place), text.data(), text.size());
      m_unused += place.size - text.size();
      place.size = static_cast<std::uint32_t>(text.size());
      return;
    }
    m_unused += this->text(place).size();
    place = store(text);
  }

  std::string_view text(const Place& place) const {
    if (place.size == Long) return m_long[place.offset];
    return place.size == 0 ? std::string_view() : std::string_view(at(place), place.size);
  }

  std::size_t unused() const noexcept { return m_unused; }
  std::size_t size() const noexcept { return m_blockBytes + longBytes(); }

 private:
  static constexpr std::uint32_t BlockBits = 16;
  static constexpr std::size_t BlockSize = std::size_t{1} << BlockBits;
  static constexpr std::size_t FirstBlockSize = 512;
  static constexpr std::size_t MaxBlocks = std::size_t{1} << (32 - BlockBits);
  static constexpr std::uint32_t Long = std::numeric_limits<std::uint32_t>::max();

  char* at(const Place& place) const {
    return m_blocks[place.offset >> BlockBits].get() + (place.offset & (BlockSize - 1));
  }
  // A text longer than a block, kept alone, or one that needs a new block.
  [[gnu::noinline]] Place storeElsewhere(std::string_view text) {
    if (text.size() > BlockSize) {
      m_long.emplace_back(text);
      return {static_cast<std::uint32_t>(m_long.size() - 1), Long};
    }
    if (m_blocks.size() == MaxBlocks) throw std::bad_alloc();  // 4 GiB of text
    // Twice the last block, up to the full size, and at least room for the text.
    const std::size_t size = std::min(
        BlockSize, std::max(m_blocks.empty() ? FirstBlockSize : 2 * m_lastSize, std::bit_ceil(text.size())));
    m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
    m_lastSize = size;
    m_free = size;
    m_blockBytes += size;
    return store(text);
  }
  std::size_t longBytes() const {
    std::size_t bytes = 0;
    for (const std::string& text : m_long) bytes += text.size();
    return bytes;
  }

  std::vector<std::unique_ptr<char[]>> m_blocks;
  std::size_t m_lastSize = 0;       // bytes of the last block
  std::size_t m_blockBytes = 0;     // of all blocks
  std::size_t m_free = 0;           // bytes left in the last block
  std::vector<std::string> m_long;  // texts longer than a block
  std::size_t m_unused = 0;         // bytes that no place uses any more
};

// Values of a trivial type T in blocks of 32 KiB: an array that grows by a block at a time, with no
// copy of the values it holds and no fresh pages, for the reason TextBlocks gives. Only the first
// block, while it is the only one, starts small and is copied into one twice its size as it fills
// (at most 32 KiB copied in all). A value's reference stays valid until the next grow.
template <class T>
class BlockVector {
 public:
  std::size_t size() const noexcept { return m_size; }
  T& operator[](std::size_t i) { return m_blocks[i / BlockSize][i % BlockSize]; }
  const T& operator[](std::size_t i) const { return m_blocks[i / BlockSize][i % BlockSize]; }
  // n more values at the end, each value-initialised.
  void grow(std::size_t n) {
    const std::size_t end = m_size + n;
    if (end > m_capacity && m_blocks.size() <= 1 && m_capacity < BlockSize) growFirstBlock(end);
    while (m_capacity < end) {
      m_blocks.push_back(std::make_unique<T[]>(BlockSize));
      m_capacity += BlockSize;
    }
    m_size = end;
  }

 private:
  static constexpr std::size_t BlockSize = std::bit_floor(std::size_t{32768} / sizeof(T));
  static constexpr std::size_t FirstBlockSize = BlockSize < 32 ? BlockSize : 32;
  [[gnu::noinline]] void growFirstBlock(std::size_t end) {
    std::size_t size = m_capacity ? 2 * m_capacity : FirstBlockSize;
    while (size < end && size < BlockSize) size *= 2;
    auto block = std::make_unique<T[]>(size);
    if (!m_blocks.empty()) {
      std::memcpy(block.get(), m_blocks.front().get(), m_size * sizeof(T));
      m_blocks.front() = std::move(block);
    } else {
      m_blocks.push_back(std::move(block));
    }
    m_capacity = size;
  }
  std::vector<std::unique_ptr<T[]>> m_blocks;
  std::size_t m_capacity = 0;  // values the blocks hold
  std::size_t m_size = 0;
};

}  // namespace com
