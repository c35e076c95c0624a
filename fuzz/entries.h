// The fuzz targets' entry points: plain functions, so that the libFuzzer
// executables and the corpus regression test call exactly the same code.
// Each runs one input and returns an empty string when every property held,
// otherwise a description of what broke. A crash is a failure too: the
// fuzzing build and the sanitizer build of the test catch those.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace fuzz {

// Terminal input: the bytes decoded whole, split at points taken from the
// input, and with escape timeouts between pieces. The first byte chooses
// whether a cursor position report is expected.
std::string key_decoder(std::span<const std::uint8_t> data);

// The hand-over's module file check: the input (after one byte of options:
// coprocessor present, memory limit) is the module file the loader opens.
std::string module_header(std::span<const std::uint8_t> data);

// A sequence of console operations with arguments taken from the input.
std::string console_operations(std::span<const std::uint8_t> data);

// A module's output (where the session is built): the bytes (after one
// byte choosing the pieces) through the guard into libvterm in pieces.
// Nothing that libvterm is known to fail on may pass the guard, the guard's
// output must read the same through a guard again, the guard must pass the
// same bytes however they are cut, and the screen must stay whole.
std::string module_output(std::span<const std::uint8_t> data);

}  // namespace fuzz
