#pragma once
// The holder's deleter for a display connection a test opens beside the one GTK holds.
typedef struct _XDisplay Display;

namespace fab::test {

struct DisplayCloser {
    void operator()(Display* display) const;
};

}
