// DES (FIPS 46-3) in electronic-code-book mode over byte strings, with the
// hexadecimal stored form of saved passwords.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using TDesBlock = std::array<uint8_t, 8>;
// 16 round keys of 48 bits, 6 bytes each (the first byte holds the first bits).
using TDesRoundKeys = std::array<std::array<uint8_t, 6>, 16>;

enum class TDesDirection { Encrypt, Decrypt };

// Round keys from an 8-byte key (parity bits ignored).
TDesRoundKeys DesKeySchedule(const TDesBlock& key);
// Enciphers with the round keys in order 1..16, deciphers in order 16..1.
TDesBlock DesProcessBlock(TDesDirection direction, const TDesBlock& block, const TDesRoundKeys& keys);

// Pads the data with NUL bytes to a multiple of 8 and enciphers each block.
// The key text is NUL-padded to 8 characters; only its first 8 count.
// Raises Exception "Error: the last char is NULL char." when the data ends with NUL.
std::string DesEncryptString(std::string_view data, std::string_view keyText);
// Deciphers every complete block and strips trailing NUL bytes.
std::string DesDecryptString(std::string_view data, std::string_view keyText);
// DesEncryptString as upper-case hexadecimal pairs.
std::string DesEncryptToHex(std::string_view data, std::string_view keyText);
// Decodes consecutive hexadecimal pairs (a final single digit is ignored),
// then DesDecryptString.
std::string DesDecryptFromHex(std::string_view hex, std::string_view keyText);
// The value of the text's hexadecimal digits; raises Exception
// "Error: not a Hex String" on any other character.
int HexPairToByte(std::string_view text);
