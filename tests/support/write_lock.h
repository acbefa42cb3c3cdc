#pragma once
#include <QString>

// Another counter writing: a second connection on the program's data file
// that holds the write lock (BEGIN IMMEDIATE) until released or destroyed.
// While it lives, the program's connection waits only `programWaitMs` for the
// lock instead of its usual seconds, so a refused write is quick to test.
class WriteLockHolder
{
public:
    explicit WriteLockHolder(int programWaitMs = 50);
    ~WriteLockHolder();
    WriteLockHolder(const WriteLockHolder &) = delete;
    WriteLockHolder &operator=(const WriteLockHolder &) = delete;

    bool holding() const { return m_holding; }
    void release();

private:
    QString m_name;
    bool m_holding = false;
};
