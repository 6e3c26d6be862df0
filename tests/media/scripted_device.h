// A media device whose length, position and answers the test sets, recording what was asked.
#pragma once

#include <QStringList>
#include <ostream>

#include "viewer/media/media_device.h"

struct ScriptedDevice : ql::viewer::MediaDevice {
    bool openSucceeds = true;
    qint64 len = 0, pos = 0;
    bool opened = false, autoRewind = false;
    QStringList calls; // "open PATH", "play", "stop", "close", "seek N", "rewind on|off"
    // Receives the calls when the device is destroyed (its owner may go first).
    QStringList* callsAtEnd = nullptr;

    ~ScriptedDevice() override {
        if (callsAtEnd) *callsAtEnd = calls;
    }

    bool open(const QString& path) override {
        calls << QStringLiteral("open ") + path;
        opened = openSucceeds;
        return openSucceeds;
    }
    void play() override { calls << QStringLiteral("play"); }
    void stop() override { calls << QStringLiteral("stop"); }
    void close() override {
        calls << QStringLiteral("close");
        opened = false;
    }
    void seek(qint64 ms) override {
        calls << QStringLiteral("seek %1").arg(ms);
        pos = ms;
    }
    qint64 length() const override { return len; }
    qint64 position() const override { return pos; }
    void setAutoRewind(bool on) override {
        autoRewind = on;
        calls << (on ? QStringLiteral("rewind on") : QStringLiteral("rewind off"));
    }
    bool isOpen() const override { return opened; }
};

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
