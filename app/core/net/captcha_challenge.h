#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace korvath {

// An image captcha: the key the answer is sent with, the decoded picture, and the local time
// the record was built (so a screen can tell when to fetch a fresh one).
struct CaptchaChallenge
{
    QString key;
    QByteArray image;
    QDateTime createdAt;
};

} // namespace korvath
