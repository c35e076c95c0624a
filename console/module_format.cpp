/*
 * Writes and reads the 28-byte module header field by field in little-endian order, and checks a
 * header against this program before a module is loaded. check_module_header decodes only once it
 * knows there are enough bytes, then runs its checks in a fixed order, so the first one that fails
 * decides the error code.
 */
#include "console/module_format.h"

#include <algorithm>

#include "console/errors.h"
#include "console/strings.h"

namespace console {

namespace {

// Low byte first: 0x0102 is stored as 02 01.
void put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint16_t get16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

std::uint32_t get32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
}

}  // namespace

ModuleHeader make_module_header(std::uint32_t code_size, std::uint32_t data_size) {
  ModuleHeader header;
  header.string_space = static_cast<std::uint32_t>(kStringSpaceBytes);
  header.code_size = code_size;
  header.data_size = data_size;
  return header;
}

std::array<std::uint8_t, kModuleHeaderBytes> encode_header(const ModuleHeader& header) {
  std::array<std::uint8_t, kModuleHeaderBytes> bytes{};
  std::copy(header.signature.begin(), header.signature.end(), bytes.begin());
  put16(&bytes[4], header.format_number);
  put16(&bytes[6], header.format_version);
  put32(&bytes[8], header.identity);
  put32(&bytes[12], header.flags);
  put32(&bytes[16], header.string_space);
  put32(&bytes[20], header.code_size);
  put32(&bytes[24], header.data_size);
  return bytes;
}

ModuleHeader decode_header(std::span<const std::uint8_t> bytes) {
  ModuleHeader header;
  std::copy_n(bytes.begin(), 4, header.signature.begin());
  header.format_number = get16(&bytes[4]);
  header.format_version = get16(&bytes[6]);
  header.identity = get32(&bytes[8]);
  header.flags = get32(&bytes[12]);
  header.string_space = get32(&bytes[16]);
  header.code_size = get32(&bytes[20]);
  header.data_size = get32(&bytes[24]);
  return header;
}

int check_module_header(std::span<const std::uint8_t> header_bytes, std::uint64_t file_size, bool coprocessor_present,
                        std::uint64_t memory_limit) {
  // Both lengths are tested before decode_header, which needs at least 28 bytes.
  if (header_bytes.size() < kModuleHeaderBytes || file_size < kModuleHeaderBytes) return code::kNotAModule;
  const ModuleHeader header = decode_header(header_bytes);
  if (header.signature != kModuleSignature || header.format_number != kModuleFormatNumber) return code::kNotAModule;
  if (header.format_version != kModuleFormatVersion) return code::kModuleVersion;
  // This comes before the identity test, so a module of another identity that needs a missing
  // coprocessor reports 204, not 203.
  if ((header.flags & kModuleNeedsCoprocessor) != 0 && !coprocessor_present) return code::kModuleMismatch;
  if (header.identity != kModuleIdentity) return code::kModuleIdentity;
  if (header.string_space != kStringSpaceBytes) return code::kModuleMismatch;
  // Summed in 64 bits so that two 32-bit sizes cannot wrap: two sizes of 0x80000000 add to 2^32,
  // above the default 2^30 limit, and give 245.
  if (std::uint64_t{header.code_size} + header.data_size > memory_limit) return code::kModuleTooBig;
  // file_bytes also adds in 64 bits: with 100 bytes of code and 10 of data a file needs 138 bytes,
  // and one of 137 gives 5.
  if (file_size < header.file_bytes()) return code::kIllegalFunctionCall;
  return 0;
}

}  // namespace console
