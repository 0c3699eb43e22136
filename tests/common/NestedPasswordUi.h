// Prompts of another provider, but for a password: it is given, and while
// it is asked for an event loop runs, as it does under a dialog, in which
// whileAsking (when set) runs once: a load or a job begun meanwhile.
#pragma once
#include "platform/UiProvider.h"

#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <utility>

namespace vdtest {

class NestedPasswordUi : public UiProvider {
public:
    NestedPasswordUi(UiProvider &inner, QString password) : m_inner(inner), m_password(std::move(password)) {}
    std::function<void()> whileAsking;
    int asked = 0;

    bool PasswordQuery(const QString &, const QString &, QString &value) override
    {
        if (auto nested = std::exchange(whileAsking, nullptr)) {
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] {
                nested();
                loop.quit();
            });
            loop.exec();
        }
        ++asked;
        value = m_password;
        return true;
    }
    int MessageBox(const QString &text, const QString &caption, unsigned flags) override
    {
        return m_inner.MessageBox(text, caption, flags);
    }
    int MessageDlg(const QString &text, TvdMsgDlgType type, unsigned buttons) override
    {
        return m_inner.MessageDlg(text, type, buttons);
    }
    bool InputQuery(const QString &caption, const QString &prompt, QString &value) override
    {
        return m_inner.InputQuery(caption, prompt, value);
    }
    QString OpenFileName(const QString &caption, const QString &folder, const QString &filter) override
    {
        return m_inner.OpenFileName(caption, folder, filter);
    }
    QString SaveFileName(const QString &caption, const QString &folder, const QString &filter) override
    {
        return m_inner.SaveFileName(caption, folder, filter);
    }
    int ShowModal(QDialog &dialog) override { return m_inner.ShowModal(dialog); }

private:
    UiProvider &m_inner;
    QString m_password;
};

} // namespace vdtest
