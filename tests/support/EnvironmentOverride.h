#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>

// Environment variables for one test: set or removed while the test runs, put back afterwards. Tests
// point HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR, TABULARIX_SETTINGS and TABULARIX_RESOURCES at folders
// of their own, so that the programs find their folders as on a user's machine.
class EnvironmentOverride {
public:
    EnvironmentOverride() = default;
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;
    ~EnvironmentOverride()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name.constData(), it->value);
            else
                qunsetenv(it->name.constData());
        }
    }

    void set(const char* name, const QString& value)
    {
        save(name);
        qputenv(name, QFile::encodeName(value));
    }

    void unset(const char* name)
    {
        save(name);
        qunsetenv(name);
    }

private:
    void save(const char* name) { m_saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)}); }

    struct Saved {
        QByteArray name;
        bool wasSet;
        QByteArray value;
    };
    std::vector<Saved> m_saved;
};
