#pragma once
// The application's main window as the pages see it: the window the
// application delegate reports, through the provider it registers.

class QWidget;

// Implemented by the application delegate. It registers itself with
// setMainWindowProvider() and detaches (nullptr) before it is destroyed.
class MainWindowProvider {
 public:
  virtual ~MainWindowProvider() = default;
  // The delegate's main window; nullptr while it has none.
  virtual QWidget* mainWindow() const = 0;
};

// Registers the provider (non-owning); nullptr detaches it.
void setMainWindowProvider(MainWindowProvider* provider);
MainWindowProvider* mainWindowProvider();

// The provider's main window when a provider is registered (nullptr while it
// has none); without a provider, the application's active window.
QWidget* applicationMainWindow();
