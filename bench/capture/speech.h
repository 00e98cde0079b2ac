#pragma once

#include <QString>
#include <vector>

// Spoken English from espeak-ng, as mono float samples, repeated to `seconds`.
struct Speech
{
    int sampleRate = 0;
    std::vector<float> samples;
};

Speech makeSpeech(double seconds);
