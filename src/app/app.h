#pragma once
// The application object: the palette from the display preferences, the
// page shown after the authentication state (Connexion or Accueil), the PIN
// guard over the content, the fixed footer under it and the message area.
// Module "main": never include from src/main.cpp.

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class GardeVerrou;
class QTimer;
class PiedFixe;
namespace ui {
class Navigateur;
class Page;
} // namespace ui

class NuvraApp : public QWidget
{
    Q_OBJECT
public:
    explicit NuvraApp(QWidget *parent = nullptr);
    // The window alone, painted plain in the palette's background: the
    // start shows it before the backend, the offline store and the first
    // page are set up, then fills it with construire().
    struct Vide
    {};
    explicit NuvraApp(Vide, QWidget *parent = nullptr);
    ~NuvraApp() override;

    // The style sheet, the PIN guard, the footer, the message area and the
    // first page; once only.
    void construire();

    // Recomputes the palette in force; after the first time, restyles and
    // repaints every screen already built.
    void appliquerTheme(bool premiere = false);
    // Shows Connexion without a session, Accueil with one (kept when the
    // kind of page does not change).
    void suivreSession();

    // The window: a desktop size on first start (never above the screen),
    // then the size and place it had; never smaller than the minimum, at
    // which no page is cut.
    static constexpr QSize tailleParDefaut{1100, 720};
    static constexpr QSize tailleMinimum{400, 600};
    // Where the window opens on the available area ecran, given the
    // geometry it had when closed (if any).
    static QRect geometrieInitiale(const std::optional<QRect> &memorisee, const QRect &ecran);
    // The geometry noted in the store, and noting it.
    static std::optional<QRect> geometrieMemorisee();
    void memoriserGeometrie() const;
    // Whether the window was maximised when last left (it opens so again).
    static bool agrandieMemorisee();

    ui::Navigateur *navigateur() const { return m_navigateur; }
    ui::Page *racine() const;
    GardeVerrou *garde() const { return m_garde; }
    PiedFixe *pied() const { return m_pied; }

protected:
    void changeEvent(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QWidget *m_conteneur = nullptr;
    QPointer<ui::Navigateur> m_navigateur;
    GardeVerrou *m_garde = nullptr;
    PiedFixe *m_pied = nullptr;
    bool m_avecSession = false;
    bool m_premiere = true;
    QTimer *m_memoire;
};

namespace appli {
// Start-up: the display preferences and the window, painted plain; then
// the backend client (session restored), the PIN lock, the protected
// sections, the offline store in the background, and the window's first
// page. Returns the shown object. pageVue is called once that page has
// been painted (what can wait until the person sees the program).
QCoro::Task<NuvraApp *> main(std::function<void()> pageVue = {});
} // namespace appli
