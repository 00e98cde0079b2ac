#include "server/src/processing/audiopieces.h"

#include <algorithm>
#include <limits>

namespace zubd {

// Cuts the samples into consecutive pieces of at most `longest` samples. The last piece takes
// whatever is left.
std::vector<AudioPiece> audioPieces(const std::vector<std::int16_t> &pcm, std::size_t longest, std::size_t search,
                                    std::size_t frame)
{
    std::vector<AudioPiece> out;
    if (pcm.empty())
        return out;
    frame = std::max<std::size_t>(1, frame);
    longest = std::max(longest, frame);
    // Clamping keeps the search window inside the piece, so `limit - search` never falls before
    // `begin`.
    search = std::clamp(search, frame, longest);
    std::size_t begin = 0;
    while (pcm.size() - begin > longest) {
        const std::size_t limit = begin + longest;
        std::size_t cut = limit;
        double quietest = std::numeric_limits<double>::max();
        // The window is scanned in whole frames. Each cut lands mid-frame: with frame 160, a
        // quietest frame starting at 4000 cuts at 4080.
        for (std::size_t at = limit - search; at + frame <= limit; at += frame) {
            double energy = 0;
            for (std::size_t i = at; i < at + frame; ++i)
                energy += static_cast<double>(pcm[i]) * pcm[i];
            // The latest of equally quiet frames, so that pieces stay long.
            if (energy <= quietest) {
                quietest = energy;
                cut = at + frame / 2;
            }
        }
        // Forces progress of at least one sample per piece.
        cut = std::max(cut, begin + 1);
        out.push_back(AudioPiece{begin, cut});
        begin = cut;
    }
    out.push_back(AudioPiece{begin, pcm.size()});
    return out;
}

} // namespace zubd
