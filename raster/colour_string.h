// A colour as terminals write it in their colour strings (the reply to a
// background query, a module's OSC 11): "#" and 3, 6, 9 or 12 hex digits,
// or "rgb:" and three channels, "rgba:" and four, of 1 to 4 hex digits each,
// separated by "/". Each channel is scaled to 8 bits ("a" is 0xaa, "aaaa"
// 0xaa; a "#" channel of more digits keeps its high byte); alpha is read
// and left out.
#pragma once

#include <optional>
#include <string_view>

#include "raster/palette.h"

namespace raster {

std::optional<Rgb> parse_colour_string(std::string_view text);

// The palette colour (0-15) nearest to an RGB colour.
int nearest_palette_colour(Rgb colour);

}  // namespace raster
