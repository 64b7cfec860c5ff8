#ifndef MEDIAN_H
#define MEDIAN_H

#include <algorithm>
#include <vector>

// The upper median of values (the middle one of an odd count); values must not be empty.
template <class T> T median(std::vector<T> values)
{
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

#endif
