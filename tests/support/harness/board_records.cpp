#include "tests/support/harness/board_records.h"

namespace e2e {
namespace {

void put16(std::string& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

void putText(std::string& bytes, size_t offset, size_t width, const std::string& text) {
  bytes.replace(offset, width,
                text.substr(0, width) + std::string(width - std::min(width, text.size()), '\0'));
}

}  // namespace

std::string configBytes(const ConfigFields& fields) {
  std::string bytes(kConfigSize, static_cast<char>(fields.reservedFill));
  bytes[0] = fields.ratioKind;
  const auto allowance = static_cast<uint32_t>(fields.freeAllowance);
  put16(bytes, 1, static_cast<uint16_t>(allowance & 0xFFFF));
  put16(bytes, 3, static_cast<uint16_t>(allowance >> 16));
  put16(bytes, 5, static_cast<uint16_t>(fields.ratioLimit));
  bytes[7] = static_cast<char>(fields.autoDowngrade);
  bytes[8] = static_cast<char>(fields.createBulletin);
  bytes[9] = fields.bulletinLevel;
  bytes[10] = static_cast<char>(fields.autoUpgrade);
  bytes[11] = fields.downgradeLevel;
  bytes[12] = fields.reinstateLevel;
  bytes[13] = fields.exemptLevel;
  return bytes;
}

std::string userBytes(const UserFields& fields) {
  std::string bytes(kUserSize, '\0');
  for (size_t i = 0; i < kUserSize; ++i) bytes[i] = static_cast<char>(fields.carriedSeed + i);
  bytes[0] = static_cast<char>(fields.statusByte);
  putText(bytes, 1, 31, fields.userName);
  putText(bytes, 47, 9, fields.lastLogonDate);
  putText(bytes, 56, 6, fields.lastLogonTime);
  bytes[134] = fields.accessLevel;
  put16(bytes, 142, static_cast<uint16_t>(fields.kbUploaded));
  put16(bytes, 144, static_cast<uint16_t>(fields.filesUploaded));
  put16(bytes, 146, fields.kbDownloaded);
  put16(bytes, 148, static_cast<uint16_t>(fields.filesDownloaded));
  return bytes;
}

}  // namespace e2e
