#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zubd {

// A stretch of samples, [begin, end).
struct AudioPiece
{
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Cuts audio into pieces of at most `longest` samples, so that a long recording is decoded a
// piece at a time. Each cut falls at the quietest 10 ms (`frame` samples) among the last
// `search` samples of its piece: in a pause between words where there is one. One pass over
// the samples.
std::vector<AudioPiece> audioPieces(const std::vector<std::int16_t> &pcm, std::size_t longest, std::size_t search,
                                    std::size_t frame);

} // namespace zubd
