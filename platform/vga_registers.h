// Names for the VGA's ports, register indices and the bits this adapter acts on, shared by the
// register, memory and scan-out halves of the Vga class. Bit layouts as in the IBM VGA reference.
#pragma once

#include <cstdint>
#include <string>

namespace platform::vga {

// --- ports ---------------------------------------------------------------------------------------
constexpr std::uint16_t kAttributePort = 0x3C0;      // write: index, then data, alternating
constexpr std::uint16_t kAttributeReadPort = 0x3C1;  // read: data of the current index
constexpr std::uint16_t kMiscOutputWrite = 0x3C2;    // write; reading it is input status 0
constexpr std::uint16_t kSequencerIndex = 0x3C4;
constexpr std::uint16_t kSequencerData = 0x3C5;
constexpr std::uint16_t kDacPelMask = 0x3C6;
constexpr std::uint16_t kDacReadIndex = 0x3C7;  // write: read index; read: DAC state
constexpr std::uint16_t kDacWriteIndex = 0x3C8;
constexpr std::uint16_t kDacData = 0x3C9;
constexpr std::uint16_t kFeatureControlRead = 0x3CA;
constexpr std::uint16_t kMiscOutputRead = 0x3CC;
constexpr std::uint16_t kGraphicsIndex = 0x3CE;
constexpr std::uint16_t kGraphicsData = 0x3CF;
constexpr std::uint16_t kCrtcIndex = 0x3D4;
constexpr std::uint16_t kCrtcData = 0x3D5;

// --- sequencer -----------------------------------------------------------------------------------
constexpr int kSequencerCount = 5;
constexpr int kSeqClockingMode = 0x01;     // bit 5: screen off
constexpr int kSeqMapMask = 0x02;          // bits 0-3: planes that take CPU writes
constexpr int kSeqMemoryMode = 0x04;       // bit 2: odd/even off; bit 3: chain-4
constexpr std::uint8_t kPlaneBits = 0x0F;  // Map Mask, Set/Reset, Enable Set/Reset: bit p, plane p
constexpr std::uint8_t kScreenOff = 0x20;
constexpr std::uint8_t kOddEvenOff = 0x04;
constexpr std::uint8_t kChain4 = 0x08;

// --- graphics controller -------------------------------------------------------------------------
constexpr int kGraphicsCount = 9;
constexpr int kGcSetReset = 0x00;        // bits 0-3: the value each plane gets when enabled
constexpr int kGcEnableSetReset = 0x01;  // bits 0-3: planes that take set/reset, not CPU data
constexpr int kGcColourCompare = 0x02;   // read mode 1 only
constexpr int kGcDataRotate = 0x03;      // bits 0-2: rotate count; bits 3-4: function
constexpr int kGcReadMapSelect = 0x04;   // bits 0-1: plane returned by a read
constexpr int kGcMode = 0x05;  // bits 0-1: write mode; bit 3: read mode; bit 6: 256-colour
constexpr int kGcMisc = 0x06;  // bits 2-3: where the memory window is decoded
constexpr int kGcColourDontCare = 0x07;  // read mode 1 only
constexpr int kGcBitMask = 0x08;         // 1: bit from the ALU, 0: bit from the latch
constexpr std::uint8_t kRotateCountMask = 0x07;
constexpr int kFunctionShift = 3;
constexpr std::uint8_t kFunctionMask = 0x03;  // after the shift
// Data Rotate bits 3-4: how the ALU combines the data with the latch.
enum class AluFunction : std::uint8_t { Replace = 0, And = 1, Or = 2, Xor = 3 };
constexpr std::uint8_t kReadMapMask = 0x03;
constexpr std::uint8_t kWriteModeMask = 0x03;
constexpr std::uint8_t kReadMode1 = 0x08;
constexpr std::uint8_t kShift256 = 0x40;
constexpr int kMemoryMapShift = 2;
constexpr std::uint8_t kMemoryMapMask = 0x03;  // after the shift; 0 and 1 decode A000

// --- CRT controller ------------------------------------------------------------------------------
constexpr int kCrtcCount = 0x19;
constexpr int kCrtcOverflow = 0x07;     // bit 4: line compare bit 8
constexpr int kCrtcMaxScanLine = 0x09;  // bit 7: double scan; bit 6: line compare bit 9
constexpr int kCrtcStartHigh = 0x0C;
constexpr int kCrtcStartLow = 0x0D;
constexpr int kCrtcVerticalRetraceEnd = 0x11;  // bit 7: protect registers 0-7
constexpr int kCrtcOffset = 0x13;              // row pitch in units of 2 address-counter steps
constexpr int kCrtcUnderline = 0x14;           // bit 6: doubleword addressing
constexpr int kCrtcModeControl = 0x17;         // bit 6: byte (1) or word (0) mode; bit 5: word wrap
constexpr int kCrtcLineCompare = 0x18;         // bits 0-7 of the split line
constexpr int kLastProtectedCrtc = 0x07;
constexpr std::uint8_t kProtectRegisters = 0x80;
constexpr std::uint8_t kLineCompareBit8 = 0x10;
constexpr std::uint8_t kLineCompareBit9 = 0x40;
constexpr std::uint8_t kDoubleScan = 0x80;
constexpr std::uint8_t kScanLinesMask = 0x1F;
constexpr std::uint8_t kDoublewordMode = 0x40;
constexpr std::uint8_t kByteMode = 0x40;
constexpr std::uint8_t kWordWrapAt15 = 0x20;

// --- attribute controller ------------------------------------------------------------------------
constexpr int kAttributeCount = 0x15;
constexpr int kPaletteRegisters = 0x10;  // 00h-0Fh, the sixteen palette entries
constexpr std::uint8_t kAttributeIndexMask = 0x1F;
constexpr std::uint8_t kPaletteAddressSource = 0x20;  // in the index byte: 0 blanks the screen
constexpr int kAttrModeControl = 0x10;  // bit 0: graphics; bit 5: panning compat; bit 6: 8-bit
constexpr int kAttrOverscan = 0x11;
constexpr int kAttrColourPlaneEnable = 0x12;
constexpr int kAttrPanning = 0x13;
constexpr std::uint8_t kGraphicsMode = 0x01;
constexpr std::uint8_t kPanningCompatibility = 0x20;
constexpr std::uint8_t kEightBitColour = 0x40;

// --- input status 1 ------------------------------------------------------------------------------
constexpr std::uint8_t kStatusDisplayDisabled = 0x01;
constexpr std::uint8_t kStatusVerticalRetrace = 0x08;

// For failure messages: "0Eh".
inline std::string hex_byte(std::uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[value >> 4], kDigits[value & 15], 'h'};
}

}  // namespace platform::vga
