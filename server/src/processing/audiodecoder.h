#pragma once

#include "processing/textprocessor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zubd {

// Decodes a whole recording held in memory (WebM/Opus, MP4/AAC and whatever else FFmpeg
// reads) to 16 kHz mono signed 16-bit samples.
Outcome<std::vector<std::int16_t>> decodeToMono16k(const std::string &bytes);

} // namespace zubd
