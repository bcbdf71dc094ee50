#pragma once
// Keeps the overlay's windows above every window that is mapped or raised while they are open (a
// notification, a dialog), which would otherwise cover the frozen screen. X11 only: elsewhere it
// does nothing.

#include <QAbstractNativeEventFilter>
#include <QTimer>
#include <memory>
#include <vector>

class QWidget;

namespace vt {

class KeepAbove final : public QAbstractNativeEventFilter {
  public:
    // Watches the desktop from now on; `windows` stay open as long as this object.
    explicit KeepAbove(std::vector<QWidget*> windows);
    ~KeepAbove() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    struct Root;
    void Raise();

    std::vector<QWidget*> windows_;
    std::unique_ptr<Root> root_;
    // At most one raise per interval: two programs that both keep themselves on top must not
    // raise each other in a busy loop.
    QTimer pause_;
    bool pending_ = false;
};

}  // namespace vt
