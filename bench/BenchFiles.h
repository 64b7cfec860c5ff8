#ifndef BENCHFILES_H
#define BENCHFILES_H

#include <istream>
#include <string>
#include <vector>

// The benchmark's song files (a rendered song as 16-bit WAV, its annotations as lists of
// times in seconds) and the F-measure its tools score beats with.
using Beats = std::vector<double>;

struct Audio
{
    std::vector<short> samples; // mono: the channels' mean
    int rate = 0;
    double seconds() const { return rate ? double(samples.size()) / rate : 0.0; }
};

bool readWav(const std::string &path, Audio &audio);
// Whitespace-separated times, up to the first thing that is not a number.
Beats parseTimes(std::istream &in);
// Beats within 70 ms of a reference beat, each matched once, as the F-measure of precision
// and recall.
double fMeasure(const Beats &reference, const Beats &estimate);

#endif
