/*
 * Holds the two functions SetLogSink hands in. LogToSinkAndStderr uses the second when it is set,
 * and otherwise writes to the first and to standard error. Null text is dropped.
 */
#include "platform/files/log_sink.h"

#include <cstdio>

namespace {
void (*g_logSink)(const char*) = nullptr;
void (*g_logSinkAndStderr)(const char*) = nullptr;
}

namespace platform {

void SetLogSink(void (*sink)(const char* text), void (*sinkAndStderr)(const char* text))
{
    g_logSink = sink;
    g_logSinkAndStderr = sinkAndStderr;
}

void LogToSink(const char* text)
{
    if (g_logSink && text)
        g_logSink(text);
}

void LogToSinkAndStderr(const char* text)
{
    if (!text)
        return;
    if (g_logSinkAndStderr)
        return g_logSinkAndStderr(text);
    LogToSink(text);
    std::fputs(text, stderr);
}

} // namespace platform
