#include "platform/files/log_sink.h"

namespace {
void (*g_logSink)(const char*) = nullptr;
}

namespace platform {

void SetLogSink(void (*sink)(const char* text)) { g_logSink = sink; }

void LogToSink(const char* text)
{
    if (g_logSink && text)
        g_logSink(text);
}

} // namespace platform
