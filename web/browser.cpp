/*
 * Carries the program's calls across to the page's JavaScript glue, each EM_JS function handing
 * its arguments to a method of Module.page. Strings go across as C strings that the page reads
 * with UTF8ToString. Answers come back in buffers whose sizes are passed along, with the page's
 * return value giving a length or a set of bits. The EM_ASYNC_JS functions await a promise in the
 * page, so the program is suspended until the page resolves it.
 */
#include "web/browser.h"

#include <emscripten.h>

#include <array>
#include <cstdint>

// Each function hands its work to Module.page (web/page.js).

EM_JS(void, dk_start, (double blink_phase_ms, int width, int height, int border),
      { Module.page.start(blink_phase_ms, width, height, border); });

// Returns the list's full length, which address_keys compares with the size it passed.
EM_JS(int, dk_address_keys, (char* into, int size), { return Module.page.addressKeys(into, size); });

EM_JS(void, dk_show_notice, (const char* message), { Module.page.showNotice(UTF8ToString(message)); });

EM_JS(void, dk_show,
      (const std::uint8_t* visible, const std::uint8_t* hidden, int width, int height, int border, const char* text,
       const char* words, int first_screen),
      {
        Module.page.show(visible, hidden, width, height, border, UTF8ToString(text), UTF8ToString(words),
                         first_screen !== 0);
      });

// Awaits the page's promise, so the program is suspended here until a key event arrives.
EM_ASYNC_JS(void, dk_wait_for_key_event, (), { await Module.page.nextKeyEvent(); });

EM_JS(int, dk_take_key_event, (char* key, char* code, char* text, int size),
      { return Module.page.takeKeyEvent(key, code, text, size); });

EM_JS(double, dk_seconds_since_midnight, (), { return Module.page.secondsSinceMidnight(); });

EM_ASYNC_JS(void, dk_wait_for_play_again, (const char* ending), { await Module.page.playAgain(UTF8ToString(ending)); });

namespace web::browser {

namespace {

// Bits of dk_take_key_event's result.
constexpr int kCtrl = 1, kAlt = 2, kShift = 4, kCapsLock = 8;
// Room for one field of a key event, its terminating zero included.
constexpr int kFieldSize = 64;

}  // namespace

void start(std::chrono::microseconds blink_phase) {
  // The phase goes across as milliseconds in a double. For example, 228571 µs becomes 228.571.
  dk_start(std::chrono::duration<double, std::milli>(blink_phase).count(), raster::kImageWidth, raster::kImageHeight,
           raster::kBorderPixels);
}

std::string address_keys() {
  // The first call tells the length; a longer list is read whole, never cut.
  std::string keys(256, '\0');
  int length = dk_address_keys(keys.data(), static_cast<int>(keys.size()));
  // A length at or above the buffer size means the list left no room for its zero. For example,
  // 300 keys against 256 bytes gets a second call with 301 bytes.
  if (length >= static_cast<int>(keys.size())) {
    keys.assign(static_cast<std::size_t>(length) + 1, '\0');
    length = dk_address_keys(keys.data(), static_cast<int>(keys.size()));
  }
  // Cuts the string back to the reported length, dropping the zero and any unused room.
  keys.resize(static_cast<std::size_t>(length));
  return keys;
}

void show_notice(const std::string& message) { dk_show_notice(message.c_str()); }

void show(const Frame& frame, const Shown& shown) {
  const raster::Rgb border = frame.border();
  // The pixels' bytes, as the canvas takes them.
  const auto* visible = reinterpret_cast<const std::uint8_t*>(frame.visible());
  // A null hidden pointer tells the page there is no second phase to switch to. This keeps the
  // page from reading a buffer that this draw did not fill.
  const auto* hidden = frame.blinks() ? reinterpret_cast<const std::uint8_t*>(frame.hidden()) : nullptr;
  // The border is packed as 0xRRGGBB. For example, r=255, g=128, b=0 gives 0xFF8000.
  dk_show(visible, hidden, raster::kImageWidth, raster::kImageHeight, border.r << 16 | border.g << 8 | border.b,
          shown.text.c_str(), shown.words.c_str(), shown.first_screen ? 1 : 0);
}

void wait_for_key_event() { dk_wait_for_key_event(); }

std::optional<KeyEvent> take_key_event() {
  std::array<char, kFieldSize> key{}, code{}, text{};
  const int bits = dk_take_key_event(key.data(), code.data(), text.data(), kFieldSize);
  // A negative result means no event is waiting. Otherwise its bits are the modifiers: 5, for
  // example, is Ctrl with Shift.
  if (bits < 0) return std::nullopt;
  return KeyEvent{key.data(), code.data(), text.data(), (bits & kCtrl) != 0, (bits & kAlt) != 0,
                  (bits & kShift) != 0, (bits & kCapsLock) != 0};
}

double seconds_since_midnight() { return dk_seconds_since_midnight(); }

void wait_for_play_again(const std::string& ending) { dk_wait_for_play_again(ending.c_str()); }

}  // namespace web::browser
