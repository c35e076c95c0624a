// The program module file: a fixed header, then the module's code, then its
// data. The header says which console system and build the module belongs
// to and how much code and data follow; a hand-over checks it before
// anything of the module is loaded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace console {

// Header layout, little-endian, 28 bytes:
//   0  signature        4 bytes "KVTM"
//   4  format number    u16
//   6  format version   u16
//   8  identity value   u32  the same in a program and all its modules
//  12  flags            u32  kModuleNeedsCoprocessor, the rest 0
//  16  string space     u32  bytes; must equal the running program's
//  20  code size        u32  bytes of code after the header
//  24  data size        u32  bytes of data after the code
inline constexpr std::size_t kModuleHeaderBytes = 28;
inline constexpr std::array<std::uint8_t, 4> kModuleSignature = {'K', 'V', 'T', 'M'};
inline constexpr std::uint16_t kModuleFormatNumber = 1;
inline constexpr std::uint16_t kModuleFormatVersion = 1;
// The family's constant: this program and the modules it hands over to.
inline constexpr std::uint32_t kModuleIdentity = 0x4B564430;  // "0DVK" on disk
inline constexpr std::uint32_t kModuleNeedsCoprocessor = 1u << 0;

struct ModuleHeader {
  std::array<std::uint8_t, 4> signature = kModuleSignature;
  std::uint16_t format_number = kModuleFormatNumber;
  std::uint16_t format_version = kModuleFormatVersion;
  std::uint32_t identity = kModuleIdentity;
  std::uint32_t flags = 0;
  std::uint32_t string_space = 0;  // the program's string-space size in bytes
  std::uint32_t code_size = 0;
  std::uint32_t data_size = 0;

  // Header, code and data together.
  std::uint64_t file_bytes() const { return kModuleHeaderBytes + std::uint64_t{code_size} + data_size; }
  friend bool operator==(const ModuleHeader&, const ModuleHeader&) = default;
};

// A header for this program's modules with the given code and data sizes.
ModuleHeader make_module_header(std::uint32_t code_size, std::uint32_t data_size);

std::array<std::uint8_t, kModuleHeaderBytes> encode_header(const ModuleHeader& header);
// Reads the fields of a header; bytes must hold at least kModuleHeaderBytes.
ModuleHeader decode_header(std::span<const std::uint8_t> bytes);

// Code and data a module may ask for when no tighter limit is known.
inline constexpr std::uint64_t kDefaultModuleMemoryLimit = std::uint64_t{1} << 30;

// The checks a hand-over makes on a module file before loading it, in
// order; the first that fails gives the result:
//   206  shorter than a header, wrong signature or format number
//   205  another format version
//   204  needs a coprocessor and there is none
//   203  another identity value
//   204  another string-space size
//   245  code and data larger than memory_limit
//     5  the file (file_size bytes) ends before the declared code and data
// Returns 0 when the module can be loaded.
int check_module_header(std::span<const std::uint8_t> header_bytes, std::uint64_t file_size, bool coprocessor_present,
                        std::uint64_t memory_limit = kDefaultModuleMemoryLimit);

}  // namespace console
