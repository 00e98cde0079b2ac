#pragma once

#include "server/src/processing/textprocessor.h"

#include <functional>
#include <string>
#include <vector>

namespace zubd {

struct Segment
{
    std::string text;
    double start = 0; // seconds
    double end = 0;
    std::string speaker; // "SPEAKER_<n>" when known
};

struct Transcript
{
    std::string text; // empty: no speech found
    std::vector<Segment> segments;
};

struct AudioUpload
{
    std::string bytes;
    std::string filename;
    std::string contentType;
    // Words the user expects to hear (their dictionary), for backends that take hints.
    std::vector<std::string> vocabulary;
    // Called between two pieces of a long recording, on the thread decoding it, so that other
    // waiting work gets a turn; may be empty.
    std::function<void()> betweenPieces;
};

class Transcriber
{
public:
    virtual ~Transcriber() = default;
    virtual Outcome<Transcript> transcribe(const AudioUpload &audio) = 0;
};

} // namespace zubd
