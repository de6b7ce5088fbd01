#pragma once

#include "error_slot.h"
#include "message_presenter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <utility>



namespace korva::ui {

// The module's application object. It owns the module's windows and shared
// objects (whatever is still alive when it goes is destroyed with it, newest
// first), its hidden application window, the message presenter and the
// error-handler slot (ErrorSlot) that guarded(...) hands escaping exceptions
// to; with no handler installed an error goes to the default error message box.
class ModuleApplication : public QObject, public ErrorSlot {
    Q_OBJECT
public:
    explicit ModuleApplication(QObject* parent = nullptr);
    ~ModuleApplication() override;

    // The application object of the loaded module (the one created last and
    // still alive), or null.
    static ModuleApplication* instance();

    // ---- ownership
    // Takes ownership: a non-widget becomes a child; a parentless widget is
    // kept in the list of owned windows and destroyed with this object unless
    // it was destroyed before.
    void adopt(QObject* object);
    template <class T, class... Args>
    T* create(Args&&... args)
    {
        T* object = new T(std::forward<Args>(args)...);
        adopt(object);
        return object;
    }
    // The owned windows still alive, oldest first.
    QList<QWidget*> windows() const;

    // The hidden application window: created on the first call, kept after.
    QWidget* ensureApplicationWindow();
    QWidget* applicationWindow() const { return appWindow_; }

    // ---- message boxes
    MessagePresenter& messages() { return *presenter_; }
    // Replaces the presenter (null: a QMessageBoxPresenter); the new one takes
    // over the standard boxes' texts of the old one.
    void setMessagePresenter(std::shared_ptr<MessagePresenter> presenter);

protected:
    void showDefault(const CaughtError& error) noexcept override;

private:
    QList<QPointer<QWidget>> windows_;
    QPointer<QWidget> appWindow_;
    std::shared_ptr<MessagePresenter> presenter_;
};

} // namespace korva::ui
