#pragma once

#include "server/src/processing/textprocessor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zubd {

// The containers a recording may come in: what recorders and common tools write. Formats
// that name other files or addresses (playlists, concat lists) are not among them.
inline constexpr const char *kAudioContainers = "matroska,webm,mov,mp4,m4a,ogg,wav,mp3,flac,aac";

// Decodes a whole recording held in memory to 16 kHz mono signed 16-bit samples. A
// recording longer than `maxSeconds` fails with Fault::TooLong, at most that much having
// been decoded.
Outcome<std::vector<std::int16_t>> decodeToMono16k(const std::string &bytes, int maxSeconds);

} // namespace zubd
