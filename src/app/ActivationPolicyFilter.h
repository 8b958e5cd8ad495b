#pragma once

#include <QtCore/QObject>

namespace tavlin {

// Applies the activation policy to each window of the application as it is shown, before it
// is mapped: windows come and go (alerts, a re-made configuration window).
class ActivationPolicyFilter final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tavlin
