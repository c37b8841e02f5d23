#pragma once

#include <QString>
#include <cstddef>

// Lines a list takes from elsewhere when it shows or hands them out, instead of keeping their
// text: a run's log, for instance, is drawn from what the run recorded anyway.
class LineSource {
public:
    virtual ~LineSource() = default;
    virtual QString line(std::size_t index) const = 0;
};
