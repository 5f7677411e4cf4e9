#pragma once
// The controls every page is made of, styled by the application sheet
// (platform/ui/style.h): cards, filled stadium buttons, chips, floating
// action button, bottom navigation (a side rail on wide windows), app bar,
// switch, icons of the Material Design icon font, a readable column, and the
// entrance of list items (Apparition).

#include <QAbstractButton>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <functional>

class QBoxLayout;
class QLayout;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QButtonGroup;
class QProgressBar;
class QSpacerItem;
class QVariantAnimation;

namespace ui {

enum class Icone {
    Retour,
    Actualiser,
    Cadenas,
    Effacer,
    Coche,
    // The channels of the share sheet and the mail badges of the archive.
    Imprimante,
    FichierPdf,
    Tableau,
    Sms,
    Courriel,
    CourrielLu,
    Copier,
    Remise,
    Recherche,
    // The settings' entries and states.
    Personne,
    Langue,
    CadenasOuvert,
    Cloche,
    Synchro,
    Palette,
    Admin,
    Avis,
    Info,
    Assistance,
    Sortie,
    RetirerPersonne,
    Liste,
    Nuage,
    NuageEnvoi,
    Erreur,
    Horloge,
    CocheCercle,
    Radio,
    Telecharger,
    Rejouer,
    Cle, // the last one
};
// The icon of the Material Design icon font named nom ("key", "badge",
// "visibility"…), in colour c, taille logical pixels square; a null icon for
// a name the font does not have.
QIcon icone(const QString &nom, const QColor &c, int taille = 24);
// The same glyph as a picture (for labels).
QPixmap imageIcone(const QString &nom, const QColor &c, int taille = 24);
// Whether the icon font has a glyph of that name.
bool iconeConnue(const QString &nom);
// The toolkit's own icons, by their use.
QIcon icone(Icone i, const QColor &c, int taille = 24);
QString nomIcone(Icone i);
QPixmap imageIcone(Icone i, const QColor &c, int taille = 24);
// A transparent picture of largeur × hauteur logical pixels at the screen's
// pixel ratio, to paint icons and avatars on.
QPixmap toile(int largeur, int hauteur);
// Deletes w's own child widgets and its layout, so that w can be built anew;
// a dialog or menu open over w stays.
void vider(QWidget *w);
// Empties a layout drawn again from one of its own widgets' events (a click
// on it): its widgets are hidden and deleted once that event is over; nested
// layouts go at once.
void viderPlusTard(QLayout *l);
// Sets a property the style sheet selects on (classe, danger…) and applies
// the sheet again: a property set after the widget was polished is
// otherwise not drawn.
void definirPropriete(QWidget *w, const char *nom, const QVariant &valeur);
// A column of at most largeurMax pixels, centred in the width it is given:
// contenu goes into the returned widget. Lines stay readable on a wide
// window, and actions stay near what they act on.
QWidget *colonneLisible(QWidget *contenu, int largeurMax, QWidget *parent = nullptr);
// The readable widths of a form and of a page of cards or rows.
constexpr int largeurFormulaire = 460;
constexpr int largeurLecture = 760;
// Whether a key press activates a focused card, tile or row.
bool toucheActivation(const QKeyEvent *e);
// The thin bar that moves while something loads or an action runs.
QProgressBar *barreOccupee(QWidget *parent, const QString &nom = QStringLiteral("progression"));

// A card: surface colour, border, radius 16. Clickable cards emit touchee()
// on a click, and on Enter or Space once reached with Tab.
class Carte : public QFrame
{
    Q_OBJECT
public:
    explicit Carte(QWidget *parent = nullptr);
    void definirCliquable(bool oui);
    // Highlighted cards take the ivory background.
    void definirSurlignee(bool oui);
signals:
    void touchee();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    bool m_cliquable = false;
};

// The main action: gold, dark navy text, fully rounded ends.
class BoutonPlein : public QPushButton
{
    Q_OBJECT
public:
    explicit BoutonPlein(const QString &texte, QWidget *parent = nullptr);
};

// A text button in the action colour (classe "texte").
class BoutonTexte : public QPushButton
{
    Q_OBJECT
public:
    // With icone ("add"…), that icon of the icon font before the label, in
    // the label's colour.
    explicit BoutonTexte(const QString &texte, QWidget *parent = nullptr, const QString &icone = {});
    // An irreversible action: drawn in the losses colour.
    void definirDanger(bool oui);
};

// A chip. A choice chip is one of a group (exclusive through a
// QButtonGroup); a filter chip shows a check mark while selected.
class Puce : public QPushButton
{
    Q_OBJECT
public:
    enum Genre { Choix, Filtre };
    Puce(const QString &texte, Genre genre = Choix, QWidget *parent = nullptr);
    // Wide enough for the semi-bold text of the selected state.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void actualiserMarque(bool choisie);
    QString m_texte;
    Genre m_genre;
};

// A chip that can be taken away: its icon and label, then a close mark at
// its end; clicking it removes what it stands for.
class PuceRetirable : public QPushButton
{
    Q_OBJECT
public:
    PuceRetirable(const QString &texte, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *e) override;
};

// The floating action button, kept at the bottom-right corner of its parent,
// with the icon of the icon font named icone ("add", "check"…) in the
// button's own ink.
class BoutonFlottant : public QPushButton
{
    Q_OBJECT
public:
    BoutonFlottant(const QString &texte, QWidget *parent, const QString &icone = {});
    ~BoutonFlottant() override;

    // Whenever the column contenu reaches under the button (a window too
    // narrow for both), a strip as tall as the button is kept at the foot
    // of colonne (the parent's layout, under its scrolling body): the body
    // stops above the button, which then hides no figure whatever the
    // scrolling. On a wide window the column ends left of the button and
    // the strip is empty.
    void garderPlace(QBoxLayout *colonne, QWidget *contenu);
    // The strip kept (null without garderPlace).
    QWidget *place() const { return m_place; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void placer();
    void ajusterPlace();

    QPointer<QWidget> m_place;
    QPointer<QWidget> m_contenu;
};

// The bottom navigation: one entry per destination, the chosen one on the
// soft-tint indicator. On a wide window it stands as a rail on the left
// (definirLaterale), its entries one under the other.
class NavigationBas : public QWidget
{
    Q_OBJECT
public:
    // The window width from which a page puts the navigation on its side.
    static constexpr int largeurRail = 900;

    explicit NavigationBas(QWidget *parent = nullptr);
    void ajouter(const QString &libelle, const QIcon &icone = {});
    void choisir(int index);
    int courant() const;
    void definirLaterale(bool oui);
    bool laterale() const { return m_laterale; }
    QAbstractButton *bouton(int index) const;
signals:
    void choisi(int index);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void ajusterTextes();
    QBoxLayout *m_rangee;
    QSpacerItem *m_reste;
    QButtonGroup *m_groupe;
    bool m_laterale = false;
};

// The top bar of a page: a back button when the page can be closed, the
// title, then the actions. ajouterActualisation() is the desktop form of
// "pull to refresh": a refresh button, also on F5.
class BarreApp : public QWidget
{
    Q_OBJECT
public:
    explicit BarreApp(const QString &titre, QWidget *parent = nullptr);
    void definirTitre(const QString &titre);
    QString titre() const;
    QToolButton *ajouterAction(const QIcon &icone, const QString &infobulle, std::function<void()> action);
    QToolButton *ajouterActualisation(std::function<void()> action);
    QToolButton *boutonRetour() const { return m_retour; }

protected:
    void showEvent(QShowEvent *) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The title cut with "…" to the width the bar leaves it.
    void ajusterTitre();

    QToolButton *m_retour;
    QLabel *m_titre;
    QHBoxLayout *m_actions;
    QString m_complet; // the title as given
    QString m_texte; // bounded (extrait::pourListe), before fitting the width
};

// A label on one line where there is room, on several where there is not:
// a wrapping label otherwise asks for less than its line and wraps early
// beside a stretch.
class TexteSouple : public QLabel
{
public:
    using QLabel::QLabel;
    QSize sizeHint() const override;
};

// A radio button whose label wraps in a narrow window instead of widening
// the page. Its text stays its own (what screen readers and tests read).
class RadioLong : public QRadioButton
{
public:
    explicit RadioLong(const QString &texte, QWidget *parent = nullptr);
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;

protected:
    void paintEvent(QPaintEvent *) override;
    // The whole label answers a click, every line of it.
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    // The room of the round mark and the space after it.
    int retrait() const;
};

// An on/off switch in the Material manner: the track in the action colour
// while on.
class Interrupteur : public QAbstractButton
{
    Q_OBJECT
public:
    explicit Interrupteur(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {52, 32}; }

protected:
    void paintEvent(QPaintEvent *) override;
};

// The entrance of a list item: it rises 18 px into place while fading in,
// over theme::dureeApparition(index) with an ease-out cubic curve, once,
// when first shown. Shown at once when the animations preference is off.
class Apparition : public QWidget
{
    Q_OBJECT
public:
    Apparition(QWidget *enfant, int index, QWidget *parent = nullptr);
    QWidget *enfant() const { return m_enfant; }
    // The running entrance, null when none runs (finished, or animations off).
    QVariantAnimation *animation() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int w) const override;

protected:
    void showEvent(QShowEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void poser(double t);
    QWidget *m_enfant;
    int m_index;
    bool m_lancee = false;
    double m_t = 1.0;
    QVariantAnimation *m_animation = nullptr;
};

} // namespace ui
