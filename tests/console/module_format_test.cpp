/*
 * Tests the module header. encode_header writes the "KVTM" signature and then every field
 * little-endian, and decode_header reverses it. check_module_header returns 0 for a header from
 * make_module_header, or a numbered code for the first fault it meets. The checks run in a fixed
 * order: signature and format number, version, coprocessor, identity, string space, memory limit,
 * then file length. A header cut short, or a file said to be shorter than one header, is treated
 * like a bad signature.
 */
#include "console/module_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/strings.h"

namespace console {
namespace {

// Sizes used by the tests; a well-formed file is exactly the header plus these 1200 bytes.
constexpr std::uint32_t kCode = 1000;
constexpr std::uint32_t kData = 200;
constexpr std::uint64_t kWholeFile = kModuleHeaderBytes + kCode + kData;

TEST(ModuleHeader, EncodesEveryFieldLittleEndianAtItsOffset) {
  ModuleHeader header;
  header.format_number = 0x0102;
  header.format_version = 0x0304;
  header.identity = 0x05060708;
  header.flags = 0x090A0B0C;
  header.string_space = 0x0D0E0F10;
  header.code_size = 0x11121314;
  header.data_size = 0x15161718;
  const auto bytes = encode_header(header);
  // The signature comes first, then each field low byte first: 0x0102 becomes 02 01 and 0x05060708
  // becomes 08 07 06 05. The result is 28 bytes in all.
  const std::vector<std::uint8_t> expected = {'K',  'V',  'T',  'M',  0x02, 0x01, 0x04, 0x03, 0x08, 0x07,
                                              0x06, 0x05, 0x0C, 0x0B, 0x0A, 0x09, 0x10, 0x0F, 0x0E, 0x0D,
                                              0x14, 0x13, 0x12, 0x11, 0x18, 0x17, 0x16, 0x15};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);
  EXPECT_EQ(decode_header(bytes), header);
}

TEST(ModuleHeader, MadeForThisProgramPassesEveryCheck) {
  const ModuleHeader header = make_module_header(kCode, kData);
  EXPECT_EQ(header.string_space, kStringSpaceBytes);
  EXPECT_EQ(header.identity, kModuleIdentity);
  EXPECT_EQ(header.file_bytes(), kWholeFile);
  EXPECT_EQ(check_module_header(encode_header(header), kWholeFile, false), 0);
  // The third argument says whether a coprocessor is present; both true and false pass here.
  EXPECT_EQ(check_module_header(encode_header(header), kWholeFile + 50, true), 0);  // trailing bytes are ignored
}

// One fault per case, each giving its own code; then pairs of faults, where
// the check made first decides.
TEST(CheckModuleHeader, EachFaultGivesItsCodeAndTheEarlierCheckWins) {
  using Fault = std::function<void(ModuleHeader&)>;
  // Each fault spoils one field of an otherwise good header, so a case can stack several of them.
  const Fault bad_signature = [](ModuleHeader& h) { h.signature[3] = 'X'; };
  const Fault bad_format = [](ModuleHeader& h) { h.format_number = 2; };
  const Fault bad_version = [](ModuleHeader& h) { h.format_version = 0; };
  const Fault needs_coprocessor = [](ModuleHeader& h) { h.flags |= kModuleNeedsCoprocessor; };
  const Fault bad_identity = [](ModuleHeader& h) { h.identity ^= 1; };
  const Fault bad_string_space = [](ModuleHeader& h) { h.string_space = 32768; };
  // Both sizes at 0xFFFFFFFF exceed the default memory limit; the edge-case test below shows that
  // their sum does not wrap.
  const Fault too_big = [](ModuleHeader& h) {
    h.code_size = 0xFFFFFFFF;
    h.data_size = 0xFFFFFFFF;
  };
  // One more data byte than kWholeFile allows makes the declared code and data run one byte past
  // the end of the file.
  const Fault longer_than_file = [](ModuleHeader& h) { h.data_size += 1; };

  struct Case {
    const char* name;
    std::vector<Fault> faults;
    int expected;
  };
  // Codes are 206 for signature or format number, 205 for version, 204 for coprocessor or string
  // space, 203 for identity, 245 for memory and 5 for a short file. In the paired cases the later
  // check's fault is applied first, so the code shows which check ran first.
  const Case cases[] = {
      {"signature", {bad_signature}, 206},
      {"format number", {bad_format}, 206},
      {"format version", {bad_version}, 205},
      {"coprocessor", {needs_coprocessor}, 204},
      {"identity", {bad_identity}, 203},
      {"string space", {bad_string_space}, 204},
      {"memory", {too_big}, 245},
      {"file too short", {longer_than_file}, 5},
      {"signature before version", {bad_version, bad_signature}, 206},
      {"format before version", {bad_format, bad_version}, 206},
      {"version before coprocessor", {needs_coprocessor, bad_version}, 205},
      {"coprocessor before identity", {bad_identity, needs_coprocessor}, 204},
      {"identity before string space", {bad_string_space, bad_identity}, 203},
      {"string space before memory", {too_big, bad_string_space}, 204},
      {"memory before file length", {longer_than_file, too_big}, 245},
      {"everything wrong", {longer_than_file, too_big, bad_string_space, bad_identity, needs_coprocessor,
                            bad_version, bad_format}, 206},
  };
  for (const Case& c : cases) {
    ModuleHeader header = make_module_header(kCode, kData);
    for (const Fault& fault : c.faults) fault(header);
    EXPECT_EQ(check_module_header(encode_header(header), kWholeFile, false), c.expected) << c.name;
  }
}

TEST(CheckModuleHeader, CoprocessorFlagOnlyMattersWithoutOne) {
  ModuleHeader header = make_module_header(kCode, kData);
  header.flags = kModuleNeedsCoprocessor;
  EXPECT_EQ(check_module_header(encode_header(header), kWholeFile, true), 0);
  EXPECT_EQ(check_module_header(encode_header(header), kWholeFile, false), 204);
  // With 0xFFFFFFFE in flags and no coprocessor, the header still passes.
  header.flags = 0xFFFFFFFE;  // other bits are not looked at
  EXPECT_EQ(check_module_header(encode_header(header), kWholeFile, false), 0);
}

TEST(CheckModuleHeader, CutShortHeaderIsNotAModule) {
  const auto bytes = encode_header(make_module_header(0, 0));
  for (std::size_t length : {std::size_t{0}, std::size_t{4}, kModuleHeaderBytes - 1}) {
    // Fewer bytes than a header, even none, give 206 rather than reading past the span.
    EXPECT_EQ(check_module_header(std::span(bytes).first(length), length, true), 206) << length;
  }
  // The bytes are all there but the file is said to be shorter than a header.
  EXPECT_EQ(check_module_header(bytes, kModuleHeaderBytes - 1, true), 206);
  EXPECT_EQ(check_module_header(bytes, kModuleHeaderBytes, true), 0);  // no code, no data
}

TEST(CheckModuleHeader, MemoryLimitAndFileLengthAtTheirEdges) {
  struct Case {
    std::uint32_t code, data;
    std::uint64_t file_size, limit;
    int expected;
  };
  // Each limit is compared with code plus data. 100+20 fits a limit of 120 but not 119, and a file
  // one byte short of header+120 gives 5.
  const std::uint64_t header = kModuleHeaderBytes;
  const Case cases[] = {
      {100, 20, header + 120, 120, 0},
      {100, 20, header + 120, 119, 245},
      {100, 20, header + 119, 120, 5},
      {0, 0, header, 0, 0},
      // Declared sizes near 4 GiB each: no overflow in the sum.
      {0xFFFFFFFF, 0xFFFFFFFF, header + 0x1FFFFFFFEull, 0x1FFFFFFFEull, 0},
      {0xFFFFFFFF, 0xFFFFFFFF, header + 100, 0x1FFFFFFFEull, 5},
      {0xFFFFFFFF, 1, header + 100, kDefaultModuleMemoryLimit, 245},
  };
  for (const Case& c : cases) {
    // The memory check comes before the length check. So 0xFFFFFFFF+1 against the default limit
    // gives 245, though a 100-byte body would also be too short.
    EXPECT_EQ(check_module_header(encode_header(make_module_header(c.code, c.data)), c.file_size, true, c.limit),
              c.expected)
        << c.code << "+" << c.data << " in " << c.file_size << " limit " << c.limit;
  }
}

}  // namespace
}  // namespace console
