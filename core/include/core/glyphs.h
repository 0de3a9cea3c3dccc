// Names of the code-page-437 characters the screens draw with: the frame
// pieces of the box styles, the joins of the closing banner, the title
// joins and the shades and blocks. Screen output, the program and the tests
// share them.
#pragma once

#include <cstdint>
#include <string>

namespace core::glyph {

// ---- Single frame ----------------------------------------------------------------
constexpr uint8_t kSingleTopLeft = 218;      // ┌
constexpr uint8_t kSingleTopRight = 191;     // ┐
constexpr uint8_t kSingleBottomLeft = 192;   // └
constexpr uint8_t kSingleBottomRight = 217;  // ┘
constexpr uint8_t kSingleHorizontal = 196;   // ─
constexpr uint8_t kSingleVertical = 179;     // │
constexpr uint8_t kSingleCross = 197;        // ┼

// ---- Double frame ----------------------------------------------------------------
constexpr uint8_t kDoubleTopLeft = 201;      // ╔
constexpr uint8_t kDoubleTopRight = 187;     // ╗
constexpr uint8_t kDoubleBottomLeft = 200;   // ╚
constexpr uint8_t kDoubleBottomRight = 188;  // ╝
constexpr uint8_t kDoubleHorizontal = 205;   // ═
constexpr uint8_t kDoubleVertical = 186;     // ║

// Where a single line meets a double one: a single line down from a double
// top edge, up from a double bottom edge, and across between double sides.
constexpr uint8_t kDoubleTopJoin = 209;     // ╤
constexpr uint8_t kDoubleBottomJoin = 207;  // ╧
constexpr uint8_t kDoubleLeftJoin = 199;    // ╟
constexpr uint8_t kDoubleRightJoin = 182;   // ╢

// ---- Double sides with single edges ----------------------------------------------
constexpr uint8_t kDoubleSidesTopLeft = 214;      // ╓
constexpr uint8_t kDoubleSidesTopRight = 183;     // ╖
constexpr uint8_t kDoubleSidesBottomLeft = 211;   // ╙
constexpr uint8_t kDoubleSidesBottomRight = 189;  // ╜

// ---- Single sides with double edges ----------------------------------------------
constexpr uint8_t kDoubleEdgesTopLeft = 213;      // ╒
constexpr uint8_t kDoubleEdgesTopRight = 184;     // ╕
constexpr uint8_t kDoubleEdgesBottomLeft = 212;   // ╘
constexpr uint8_t kDoubleEdgesBottomRight = 190;  // ╛

// ---- Blocks and shades -----------------------------------------------------------
constexpr uint8_t kFullBlock = 219;       // █
constexpr uint8_t kLowerHalfBlock = 220;  // ▄
constexpr uint8_t kUpperHalfBlock = 223;  // ▀
constexpr uint8_t kLightShade = 176;      // ░

// ---- Title joins -----------------------------------------------------------------
// A title in a double top edge sits between these: ═╡ Title ╞═.
constexpr uint8_t kTitleLeft = 181;   // ╡
constexpr uint8_t kTitleRight = 198;  // ╞

// The character as a one-character string.
inline std::string Glyph(uint8_t ch) { return std::string(1, static_cast<char>(ch)); }

// The text between the title joins, a blank either side: "╡ text ╞".
inline std::string Titled(const std::string& text) {
  return Glyph(kTitleLeft) + ' ' + text + ' ' + Glyph(kTitleRight);
}

}  // namespace core::glyph
