#pragma once
// Two-step sign-in: the dialog that asks for the code from an authenticator
// app (or a recovery code).
#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace kwantel::two_step { QCoro::Task<std::optional<QString>> askTwoStepCode(QWidget* context); }
