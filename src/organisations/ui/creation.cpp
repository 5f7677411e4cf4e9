/*
 * Builds the wizard that creates an organisation, one step at a time, from a single state, m_e.
 * charger first reads types, modules, currencies and the default country's currencies, then
 * dessiner rebuilds the current step from m_e each time the step or a choice that changes its
 * content moves. Widgets hold nothing of their own: their handlers write into m_e at once, so a
 * step can be destroyed and redrawn without losing input. suivant validates a step before moving
 * on and starts activer on the last one, during which navigation is locked. The coroutines check
 * that the page still exists after a wait before they touch it.
 */
#include "organisations/ui/creation.h"
#include "platform/ui/champ_lu.h"
#include "platform/ui/texte.h"
#include "organisations/ui/images.h"

#include "base/theme.h"
#include "core/horsligne.h"
#include "core/pays.h"
#include "pages/messages.h"
#include "donors/bailleurs.h"
#include "donors/ui/bailleur_form.h"
#include "engine/credits.h"
#include "platform/ui/controles.h"
#include "platform/ui/flux.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A rounded box of a note (attention or alert).
QFrame *boite(const QString &t, const QColor &fond, const QColor &bordure, const QColor &encre, QWidget *parent)
{
    auto *f = new QFrame(parent);
    // The style below applies through this object name: a caller that renames the box must also
    // give it a new style sheet, as boiteAlerteVerification does.
    f->setObjectName(QStringLiteral("boite"));
    f->setStyleSheet(QStringLiteral("QFrame#boite { background: %1; border: 1px solid %2; border-radius: 12px; }")
                         .arg(fond.name(), bordure.name()));
    auto *l = new QVBoxLayout(f);
    l->setContentsMargins(12, 10, 12, 10);
    QLabel *e = ui::texte(ui::Role::PetiteNote, t, f, encre);
    e->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    l->addWidget(e);
    return f;
}

// A line of a title and its subtitle with a switch at its end.
ui::Interrupteur *ligneInterrupteur(QVBoxLayout *l, QWidget *p, const QString &titre, const QString &sousTitre,
    const QColor &couleurSousTitre, const QString &nom)
{
    // Returns the switch with neither state nor handler. The callers set its checked state before
    // they connect it, so that the initial value is not taken for a change by the user.
    auto *rangee = new QHBoxLayout;
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    textes->addWidget(ui::texte(ui::Role::Accent, titre, p));
    if (!sousTitre.isEmpty()) {
        QLabel *s = ui::texte(ui::Role::PetiteNote, sousTitre, p, couleurSousTitre);
        s->setObjectName(QStringLiteral("sousTitre_") + nom);
        textes->addWidget(s);
    }
    rangee->addLayout(textes, 1);
    auto *inter = new ui::Interrupteur(p);
    inter->setObjectName(nom);
    inter->setAccessibleName(titre);
    rangee->addWidget(inter, 0, Qt::AlignVCenter);
    l->addLayout(rangee);
    return inter;
}

// Gives the date in its French form, or the text vide when no date has been chosen.
QString jourFrCreation(const std::optional<QDate> &d, const QString &vide)
{
    return d ? credits::dateFr(credits::jour(*d)) : vide;
}

// An editable drop-down that filters its entries as the user types.
QComboBox *menuFiltrant(QWidget *p, const QString &nom, const QString &libelle)
{
    auto *c = new QComboBox(p);
    c->setObjectName(nom);
    c->setAccessibleName(libelle);
    // Must come before the completer lines: a QComboBox has a completer only once it is editable,
    // and completer() would return null.
    c->setEditable(true);
    // Typed text serves only to search; it never becomes an entry of the menu.
    c->setInsertPolicy(QComboBox::NoInsert);
    // Matches anywhere in an entry and not just at its start: "congo" typed in any case finds a
    // name that holds it in the middle.
    c->completer()->setFilterMode(Qt::MatchContains);
    c->completer()->setCompletionMode(QCompleter::PopupCompletion);
    c->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    return c;
}

} // namespace

CreationOrg::CreationOrg(QWidget *parent) : ui::Page(parent)
{
    setObjectName(QStringLiteral("CreationOrg"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    m_barre = new ui::BarreApp(QStringLiteral("Nouvelle organisation"), this);
    colonne->addWidget(m_barre);
    m_progression = new QProgressBar(this);
    m_progression->setObjectName(QStringLiteral("progression"));
    m_progression->setRange(0, creation::nombreEtapes);
    m_progression->setTextVisible(false);
    m_progression->setFixedHeight(4);
    m_progression->setStyleSheet(
        QStringLiteral("QProgressBar { background: %1; border: none; } QProgressBar::chunk { background: %2; }")
            .arg(theme::beige().name(), theme::em().name()));
    // Hidden while loading and after a failed load; dessiner shows it with the first step.
    m_progression->hide();
    colonne->addWidget(m_progression);

    m_pile = new QStackedWidget(this);
    colonne->addWidget(m_pile, 1);

    // The order of these three pages fixes their indexes: 0 for the wait, 1 for the error, 2 for
    // the wizard. charger switches between them by number.
    m_attente = pageAttente();
    m_pile->addWidget(m_attente);
    m_pile->addWidget(pageErreur());
    m_pile->addWidget(pageAssistant());
    m_pile->setCurrentIndex(0);

    // Comes last because a coroutine may run at once up to its first suspension, and charger uses
    // the stack and the error label built above.
    charger();
}

// A busy ring while the countries and types load.
QWidget *CreationOrg::pageAttente()
{
    auto *attente = new QWidget(m_pile);
    auto *l = new QVBoxLayout(attente);
    l->addStretch(1);
    auto *roue = new QProgressBar(attente);
    // A range from 0 to 0 makes a QProgressBar show a moving indicator, for work whose length is
    // unknown.
    roue->setRange(0, 0);
    roue->setTextVisible(false);
    roue->setFixedWidth(220);
    l->addWidget(roue, 0, Qt::AlignHCenter);
    l->addStretch(1);
    return attente;
}

QWidget *CreationOrg::pageErreur()
{
    auto *erreur = new QWidget(m_pile);
    auto *l = new QVBoxLayout(erreur);
    l->addStretch(1);
    // Left empty here; charger writes the sentence in it when loading fails, before it shows this
    // page.
    m_texteErreur = ui::texte(ui::Role::Corps, QString(), erreur);
    m_texteErreur->setObjectName(QStringLiteral("erreurChargement"));
    m_texteErreur->setAlignment(Qt::AlignCenter);
    m_texteErreur->setMaximumWidth(ui::largeurFormulaire);
    l->addWidget(m_texteErreur, 0, Qt::AlignHCenter);
    l->addStretch(1);
    return erreur;
}

// The list of steps beside the step shown, over the bar of its buttons.
QWidget *CreationOrg::pageAssistant()
{
    auto *assistant = new QWidget(m_pile);
    auto *l = new QVBoxLayout(assistant);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto *milieu = new QHBoxLayout;
    milieu->setSpacing(0);
    // Only the empty frame is made here: dessinerListe fills it at every redraw, and resizeEvent
    // hides it on a narrow window.
    m_liste = new QWidget(assistant);
    m_liste->setObjectName(QStringLiteral("listeEtapes"));
    m_liste->setFixedWidth(230);
    m_liste->setAttribute(Qt::WA_StyledBackground, true);
    m_liste->setStyleSheet(QStringLiteral("QWidget#listeEtapes { background: %1; border-right: 1px solid %2; }")
                               .arg(theme::beige().name(), theme::couleurBordure().name()));
    milieu->addWidget(m_liste);
    // Holds the current step. dessiner replaces its widget each time, while this area, the list
    // and the button bar remain.
    m_defilement = new QScrollArea(assistant);
    m_defilement->setWidgetResizable(true);
    m_defilement->setFrameShape(QFrame::NoFrame);
    milieu->addWidget(m_defilement, 1);
    l->addLayout(milieu, 1);

    l->addWidget(barreBoutons(assistant));
    return assistant;
}

// "Retour" and "Suivant".
QWidget *CreationOrg::barreBoutons(QWidget *parent)
{
    auto *bas = new QWidget(parent);
    bas->setObjectName(QStringLiteral("barreBas"));
    bas->setAttribute(Qt::WA_StyledBackground, true);
    bas->setStyleSheet(
        QStringLiteral("QWidget#barreBas { border-top: 1px solid %1; }").arg(theme::couleurBordure().name()));
    auto *lb = new QHBoxLayout(bas);
    lb->setContentsMargins(16, 10, 16, 10);
    m_retour = new QPushButton(QStringLiteral("Retour"), bas);
    m_retour->setObjectName(QStringLiteral("retour"));
    m_retour->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 18px; padding: 8px 20px; color: %1; "
                       "background: transparent; }")
            .arg(ui::encreTexte(theme::em()).name()));
    m_retour->setCursor(Qt::PointingHandCursor);
    // This button and the one below go through precedent and suivant, which test the state again
    // by themselves; their enabled state is set by majBoutons.
    connect(m_retour, &QPushButton::clicked, this, [this] { precedent(); });
    lb->addWidget(m_retour);
    lb->addStretch(1);
    m_suivant = new ui::BoutonPlein(QStringLiteral("Suivant"), bas);
    m_suivant->setObjectName(QStringLiteral("suivant"));
    m_suivant->setToolTip(QStringLiteral("Entrée"));
    connect(m_suivant, &QPushButton::clicked, this, [this] { suivant(); });
    lb->addWidget(m_suivant);
    return bas;
}

QString CreationOrg::titre() const
{
    // Read from the bar, so it follows the step title that dessiner sets there.
    return m_barre->titre();
}

// Reads the four tables one after the other and opens the first step. A failure in any of them
// leads to the error page, since the wizard cannot offer its choices without them.
QCoro::Task<> CreationOrg::charger()
{
    QPointer<CreationOrg> garde(this);
    // Copied before the first wait: the next reads then use only local values, and the page may
    // disappear between them without harm.
    const int delai = delaiTransfertMs;
    try {
        auto types = creation::lireTypes(delai);
        const Json lignesTypes = co_await std::move(types);
        auto modules = creation::lireModules(delai);
        const Json lignesModules = co_await std::move(modules);
        auto devises = creation::lireDevises(delai);
        const Json lignesDevises = co_await std::move(devises);
        // The first three answers are kept in locals until this test; from here on the page's own
        // state is written, so the page must exist.
        if (!garde)
            co_return;
        m_e.typesDispo = creation::trierTypes(Local::liste(lignesTypes));
        m_e.modulesDispo = Local::liste(lignesModules);
        m_e.devisesDispo = Local::liste(lignesDevises);
        auto tachePays = creation::lirePaysDevises(QStringLiteral("CD"), delai);
        const Json lignesPays = co_await std::move(tachePays);
        // Another wait has passed since the last test, so the page is tested again before m_e
        // changes.
        if (!garde)
            co_return;
        // The wizard opens on the country CD with its currencies already applied; the user can
        // change it in the first step.
        creation::appliquerPays(m_e, QStringLiteral("CD"), Local::liste(lignesPays));
        m_enChargement = false;
        m_pile->setCurrentIndex(2);
        dessiner();
    } catch (...) {
        if (!garde)
            co_return;
        // Besides giving the text, a non-empty m_erreur makes suivant return at once, so that
        // Enter does nothing on the error page.
        m_erreur = horsligne::lisible(std::current_exception());
        m_enChargement = false;
        m_texteErreur->setText(m_erreur + QStringLiteral("\nLa création d'une organisation demande Internet."));
        m_pile->setCurrentIndex(1);
    }
}

// Rebuilds the whole step shown, with the list and the buttons, from m_e. Call it after a change
// that alters what the step displays; plain typing does not need it, and a redraw would take the
// cursor away from the field.
void CreationOrg::dessiner()
{
    // These point into the step about to be replaced. Each is set again only by the step that owns
    // it, so handlers and coroutines that test them for null do not reach a widget already
    // deleted.
    m_menuPays = nullptr;
    m_alerteVerification = nullptr;
    m_blocParts = nullptr;
    const int n = m_e.etapeCourante;
    const creation::Etape &etape = creation::etapes().at(n);
    // Steps are counted from 0 inside and from 1 for the user: index 2 is shown as step 3 and sets
    // the bar to 3.
    m_barre->definirTitre(
        QStringLiteral("Étape %1 sur %2 · %3").arg(n + 1).arg(creation::nombreEtapes).arg(etape.titre));
    m_progression->setValue(n + 1);
    m_progression->show();

    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("etape%1").arg(n + 1));
    auto *l = new QVBoxLayout(contenu);
    l->setContentsMargins(24, 20, 24, 24);
    l->setSpacing(10);
    l->addWidget(titreEtape(etape.entete, etape.sousTitre, contenu));
    // The cases follow the order of creation::etapes(), which gives the titles. A step inserted
    // there needs its case here, otherwise a title would stand over another step's fields.
    switch (n) {
    case 0: etapeIdentite(l, contenu); break;
    case 1: etapeClassification(l, contenu); break;
    case 2: etapeDevises(l, contenu); break;
    case 3: etapeModules(l, contenu); break;
    case 4: etapeRegles(l, contenu); break;
    case 5: etapeFonds(l, contenu); break;
    case 6: etapeBailleurs(l, contenu); break;
    default: etapeVerification(l, contenu); break;
    }
    // French keeps "»" and ":" with the word before them: no wrapped line
    // of the step starts with one alone.
    for (QLabel *texte : contenu->findChildren<QLabel *>())
        if (texte->textFormat() == Qt::PlainText)
            texte->setText(ui::insecables(texte->text()));
    l->addStretch(1);
    // The old step is taken out before the new one is set, because setWidget would delete it on
    // the spot. This method is often called from a click on one of its widgets, so the deletion
    // waits for the event loop.
    QWidget *ancien = m_defilement->takeWidget();
    m_defilement->setWidget(ui::colonneLisible(contenu, ui::largeurLecture));
    if (ancien)
        ancien->deleteLater();
    dessinerListe();
    majBoutons();
    // The first field of the step takes the keyboard.
    if (auto *premier = contenu->findChild<QLineEdit *>())
        premier->setFocus();
    else
        setFocus();
}

void CreationOrg::dessinerListe()
{
    // A widget accepts a single layout, so the previous content has to go before the new layout is
    // installed.
    ui::vider(m_liste);
    auto *l = new QVBoxLayout(m_liste);
    l->setAlignment(Qt::AlignTop);
    l->setContentsMargins(12, 20, 12, 12);
    l->setSpacing(4);
    for (int i = 0; i < creation::nombreEtapes; ++i) {
        // With m_e.etapeCourante at 2, rows 0 and 1 are done and can be clicked, row 2 is
        // highlighted, and the later ones are grey and disabled.
        const bool courante = i == m_e.etapeCourante;
        const bool faite = i < m_e.etapeCourante;
        auto *b = new QPushButton(m_liste);
        b->setObjectName(QStringLiteral("etapeListe%1").arg(i + 1));
        b->setText(QStringLiteral("%1.  %2").arg(i + 1).arg(creation::etapes().at(i).titre));
        b->setFlat(true);
        // A done step is closed too while the organisation is being activated; activer redraws
        // this list to apply and to lift that lock.
        b->setEnabled(faite && !m_activationEnCours);
        // Tab stops only at steps that can be opened.
        b->setFocusPolicy(faite ? Qt::TabFocus : Qt::NoFocus);
        if (faite)
            b->setIcon(ui::icone(QStringLiteral("check"), theme::em(), 18));
        b->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: 8px 10px; border-radius: 10px; border: none; "
                           "color: %1; background: %2; font-weight: %3; }")
                .arg((courante || faite ? theme::texte() : theme::gris()).name(),
                    courante ? theme::couleurDoux().name() : QStringLiteral("transparent"),
                    courante ? QStringLiteral("600") : QStringLiteral("400")));
        b->setCursor(faite ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // An earlier step is opened freely, as "Retour" would.
        // Redrawing deletes this button: done once its click is over.
        connect(b, &QPushButton::clicked, this, [this, i] {
            QMetaObject::invokeMethod(
                this,
                [this, i] {
                    // Tested again because the call is queued: the step may have changed, or an
                    // activation may have begun, since the click.
                    if (i < m_e.etapeCourante && !m_activationEnCours) {
                        m_e.etapeCourante = i;
                        dessiner();
                    }
                },
                Qt::QueuedConnection);
        });
        l->addWidget(b);
        // Made while the list is shown: shown by hand.
        b->show();
    }
    l->addStretch(1);
}

// Builds the heading placed above the fields of each step. The long texts can wrap, since the
// block is laid out in the step's own column.
QWidget *CreationOrg::titreEtape(const QString &titre, const QString &sousTitre, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 8);
    l->setSpacing(4);
    QLabel *t = ui::texte(ui::Role::Chiffre, titre, w);
    t->setObjectName(QStringLiteral("enteteEtape"));
    l->addWidget(t);
    l->addWidget(ui::texte(ui::Role::PetiteNote, sousTitre, w));
    return w;
}

// Brings the two buttons in line with the state: no "Retour" on the first step, "Activer
// l'organisation" on the last, and both disabled during an activation. To be called whenever the
// step or m_activationEnCours changes.
void CreationOrg::majBoutons()
{
    const bool derniere = m_e.etapeCourante == creation::nombreEtapes - 1;
    m_retour->setVisible(m_e.etapeCourante > 0);
    m_suivant->setText(derniere ? QStringLiteral("Activer l'organisation") : QStringLiteral("Suivant"));
    m_retour->setEnabled(!m_activationEnCours);
    m_suivant->setEnabled(!m_activationEnCours);
}

void CreationOrg::suivant()
{
    // The disabled button is not enough, as the Enter key also leads here, including while the
    // wait or error page is shown.
    if (m_enChargement || !m_erreur.isEmpty() || m_activationEnCours)
        return;
    // A message means that the step is refused: it is shown and nothing moves. No message means
    // that the step is valid.
    if (const auto message = creation::validerEtape(m_e)) {
        appli::msg(this, *message);
        return;
    }
    // Validation comes before this test, so the last step is checked as well before the activation
    // starts.
    if (m_e.etapeCourante == creation::nombreEtapes - 1) {
        activer();
        return;
    }
    ++m_e.etapeCourante;
    // Moving forward counts as work to lose, even when no field was changed.
    m_saisie = true;
    dessiner();
}

void CreationOrg::precedent()
{
    // Going back validates nothing: an incomplete step can be left this way, and is checked when
    // the user moves forward through it again.
    if (m_e.etapeCourante == 0 || m_activationEnCours)
        return;
    --m_e.etapeCourante;
    dessiner();
}

// Adds a labelled field tied to one text of m_e, named by a pointer to member. The field opens
// with that text and writes each change back to it, so the input survives the redraws.
QLineEdit *CreationOrg::champ(
    QVBoxLayout *l, QWidget *p, const QString &libelle, const QString &nom, QString creation::Etat::*valeur)
{
    QLineEdit *e = ui::ajouterChampEtiquete(l, libelle, p);
    e->setObjectName(nom);
    // Names and the texts of the group's compliance map; a number of the
    // form is read at its step.
    ui::bornerChampDansCarte(e, nom.toStdString());
    // Set before the connection below: otherwise filling the field would mark the form as changed
    // by the user.
    e->setText(m_e.*valeur);
    connect(e, &QLineEdit::textChanged, this, [this, valeur](const QString &t) {
        m_e.*valeur = t;
        m_saisie = true;
    });
    return e;
}

// Step 1 ------------------------------------------------------------------------

void CreationOrg::etapeIdentite(QVBoxLayout *l, QWidget *p)
{
    // The name is the first line field of the step, so dessiner gives it the keyboard.
    champ(l, p, QStringLiteral("Nom de l'organisation *"), QStringLiteral("nom"), &creation::Etat::champNom);

    auto *logo = new ChoixLogo(
        m_e.logoChoisi,
        [this](std::optional<QString> nouveau) {
            m_e.logoChoisi = std::move(nouveau);
            m_saisie = true;
        },
        p);
    logo->setObjectName(QStringLiteral("choixLogo"));
    l->addWidget(logo);

    cartesTypes(l, p);
    pucesVariantes(l, p);
    menuPays(l, p);
    ligneDateCreation(l, p);
}

// Shows one card per available type, the chosen one with a thicker border and a tick. These marks
// are fixed at drawing time, so a choice redraws the step.
void CreationOrg::cartesTypes(QVBoxLayout *l, QWidget *p)
{
    l->addSpacing(6);
    l->addWidget(ui::texte(ui::Role::Note, QStringLiteral("Type d'organisation *"), p));
    const QString choisi = json::valeurTexte(m_e.typeChoisi, "id");
    // Two cards a row on a wide window: the types are read at a glance (one
    // a row in a narrow one).
    auto *grille = ui::Flux::colonnes(260, 8);
    grille->bornerColonnes(1, 2);
    for (const Json &t : m_e.typesDispo) {
        // The is_object test keeps the cards unmarked until a type has been chosen.
        const bool estChoisi = m_e.typeChoisi.is_object() && json::valeurTexte(t, "id") == choisi;
        auto *carte = new ui::Carte(p);
        carte->setObjectName(QStringLiteral("type_") + json::texte(t, "code"));
        carte->definirCliquable(true);
        carte->setAccessibleName(json::texte(t, "nom"));
        carte->setStyleSheet(
            QStringLiteral("QFrame[classe=\"carte\"] { background: %1; border: %2px solid %3; border-radius: 16px; }")
                .arg((estChoisi ? theme::couleurDoux() : theme::beige()).name(),
                    estChoisi ? QStringLiteral("2") : QStringLiteral("1"),
                    (estChoisi ? theme::em() : theme::couleurBordure()).name()));
        auto *lc = new QHBoxLayout(carte);
        lc->setContentsMargins(14, 10, 14, 10);
        auto *textes = new QVBoxLayout;
        textes->setSpacing(2);
        textes->addWidget(ui::texte(ui::Role::Valeur, json::texte(t, "nom"), carte));
        textes->addWidget(ui::texte(ui::Role::PetiteNote, json::texte(t, "description"), carte, theme::texte()));
        lc->addLayout(textes, 1);
        if (estChoisi) {
            auto *coche = new QLabel(carte);
            coche->setPixmap(ui::imageIcone(QStringLiteral("check_circle"), theme::em(), 22));
            lc->addWidget(coche, 0, Qt::AlignVCenter);
        }
        // The row is captured by value, so the handler does not depend on the list it came from.
        // It stays valid during the redraw because the old cards are deleted later.
        connect(carte, &ui::Carte::touchee, this, [this, t] { choisirType(t); });
        grille->addWidget(carte);
    }
    l->addLayout(grille);
}

// The chosen type's variants, "Standard" first.
void CreationOrg::pucesVariantes(QVBoxLayout *l, QWidget *p)
{
    // Nothing is drawn without a chosen type or when that type has no variants.
    const Json variantes = json::liste(m_e.typeChoisi, "variantes");
    if (m_e.typeChoisi.is_object() && !variantes.empty()) {
        auto *rangee = new ui::Flux(nullptr, 6);
        rangee->addWidget(ui::texte(ui::Role::Corps, QStringLiteral("Variante :"), p));
        // A QButtonGroup is exclusive by default, so choosing one chip releases the others.
        auto *groupe = new QButtonGroup(p);
        // "Standard" is stored as an empty text and is placed before the type's own variants; only
        // its label and object name are spelled out.
        QStringList noms = {QString()};
        for (const Json &v : variantes)
            noms << json::enTexte(v);
        for (const QString &v : noms) {
            auto *puce = new ui::Puce(v.isEmpty() ? QStringLiteral("Standard") : v, ui::Puce::Choix, p);
            puce->setObjectName(QStringLiteral("variante_") + (v.isEmpty() ? QStringLiteral("standard") : v));
            puce->setChecked(v == m_e.varianteChoisie);
            groupe->addButton(puce);
            // The click is used and not the toggle, so that neither setChecked above nor the chip
            // being released writes a variant.
            connect(puce, &QPushButton::clicked, this, [this, v] {
                m_e.varianteChoisie = v;
                m_saisie = true;
            });
            rangee->addWidget(puce);
        }
        l->addLayout(rangee);
    }
}

void CreationOrg::menuPays(QVBoxLayout *l, QWidget *p)
{
    l->addSpacing(6);
    l->addWidget(ui::texte(ui::Role::Corps, QStringLiteral("Pays (tape pour chercher)"), p));
    m_menuPays = menuFiltrant(p, QStringLiteral("pays"), QStringLiteral("Pays"));
    for (const auto &[code, nomPays] : creation::paysTries())
        m_menuPays->addItem(nomPays, code);
    // Selects the entry by its code and not by its name; a code missing from the menu gives -1,
    // which leaves it without a selection.
    m_menuPays->setCurrentIndex(m_menuPays->findData(m_e.codePays));
    // The activated signal comes from the user's choice and not from setCurrentIndex, so
    // choisirPays can put the menu back after a failure without starting a new read.
    connect(m_menuPays, &QComboBox::activated, this, [this](int index) {
        const QString code = m_menuPays->itemData(index).toString();
        // Choosing the same country again would only repeat the read, so it is ignored.
        if (code != m_e.codePays)
            choisirPays(code);
    });
    l->addWidget(m_menuPays);
}

void CreationOrg::ligneDateCreation(QVBoxLayout *l, QWidget *p)
{
    auto *date = new QHBoxLayout;
    QLabel *ligneDate = ui::texte(ui::Role::Corps,
        QStringLiteral("Date de création : ") + jourFrCreation(m_e.dateDeCreation, QStringLiteral("non précisée")), p);
    ligneDate->setObjectName(QStringLiteral("dateCreation"));
    date->addWidget(ligneDate, 1);
    auto *bouton = new ui::BoutonTexte(QStringLiteral("Choisir"), p);
    bouton->setObjectName(QStringLiteral("boutonDateCreation"));
    bouton->setIcon(ui::icone(QStringLiteral("calendar_today"), theme::em(), 18));
    bouton->setToolTip(QStringLiteral("Date de création"));
    // The argument tells choisirDate which of the two dates to change: false for the creation,
    // true for the verification.
    connect(bouton, &QPushButton::clicked, this, [this] { choisirDate(false); });
    date->addWidget(bouton);
    l->addLayout(date);
}

// Redraws because the marked card and the variants offered both depend on the chosen type.
void CreationOrg::choisirType(const Json &type)
{
    creation::choisirType(m_e, type);
    m_saisie = true;
    dessiner();
}

// Reads the currencies of the country and only then applies both together, so a failed read leaves
// m_e as it was. The step is not redrawn: the menu already shows the choice. The code is taken by
// value, since it is used after the wait.
QCoro::Task<> CreationOrg::choisirPays(QString code)
{
    if (code.isEmpty())
        co_return;
    QPointer<CreationOrg> garde(this);
    try {
        auto lecture = creation::lirePaysDevises(code, delaiTransfertMs);
        const Json lignes = co_await std::move(lecture);
        if (!garde)
            co_return;
        creation::appliquerPays(m_e, code, Local::liste(lignes));
        m_saisie = true;
    } catch (...) {
        if (!garde)
            co_return;
        // The menu goes back to the country the wizard will send, and the
        // user learns why the choice did not hold.
        appli::msg(this, horsligne::lisible(std::current_exception()));
        // The user may have changed step during the read; dessiner has then cleared this pointer,
        // and there is no menu to put back.
        if (m_menuPays)
            m_menuPays->setCurrentIndex(m_menuPays->findData(m_e.codePays));
    }
}

// One dialog serves both dates: the flag picks the title, the starting day and the field written
// at the end.
QCoro::Task<> CreationOrg::choisirDate(bool verification)
{
    QPointer<CreationOrg> garde(this);
    const std::optional<QDate> actuelle = verification ? m_e.dateDeVerification : m_e.dateDeCreation;
    const QDate aujourdhui = credits::aujourdhui();
    // Days run from 1 January 1950 to today, so a future date cannot be chosen; without an earlier
    // choice the calendar opens on today.
    auto choix = ui::choisirDate(this,
        verification ? QStringLiteral("Date de vérification") : QStringLiteral("Date de création"), QDate(1950, 1, 1),
        aujourdhui, actuelle.value_or(aujourdhui));
    const std::optional<QDate> d = co_await std::move(choix);
    // Closing the calendar without a day keeps the previous date.
    if (!garde || !d)
        co_return;
    (verification ? m_e.dateDeVerification : m_e.dateDeCreation) = *d;
    m_saisie = true;
    // The date is shown in a label made when the step was drawn, and the verification date can
    // also change the alert; the redraw updates both.
    dessiner();
}

// Step 2 ------------------------------------------------------------------------

void CreationOrg::etapeClassification(QVBoxLayout *l, QWidget *p)
{
    champ(l, p, QStringLiteral("Statut juridique déclaré (association, coopérative…)"), QStringLiteral("statut"),
        &creation::Etat::champStatut);
    champ(l, p, QStringLiteral("Numéro d'enregistrement (si applicable)"), QStringLiteral("numero"),
        &creation::Etat::champNumero);
    champ(l, p, QStringLiteral("Agrément ou autorisation (si requis)"), QStringLiteral("agrement"),
        &creation::Etat::champAgrement);
    champ(l, p, QStringLiteral("Autorité de supervision (si applicable)"), QStringLiteral("autorite"),
        &creation::Etat::champAutorite);
    champTextes(l, p);
    reglementeeEtVerifiePar(l, p);
    ligneDateVerification(l, p);
    pucesStatutReglementaire(l, p);
    declarationCreditPrive(l, p);
    // Placed last on the page. The handlers of the fields above may call majAlerteVerification,
    // which tolerates that the box does not exist yet.
    boiteAlerteVerification(l, p);
}

void CreationOrg::champTextes(QVBoxLayout *l, QWidget *p)
{
    l->addWidget(ui::texte(ui::Role::Corps, QStringLiteral("Textes et règles applicables"), p));
    // The text is given to the constructor, before the connection, so that filling the field is
    // not counted as a change.
    auto *textes = new QPlainTextEdit(m_e.champTextes, p);
    textes->setObjectName(QStringLiteral("textes"));
    textes->setAccessibleName(QStringLiteral("Textes et règles applicables"));
    // Tab moves to the next field instead of writing a tab character, which would hold keyboard
    // users in this one.
    textes->setTabChangesFocus(true);
    ui::bornerChampDansCarte(textes, "textes");
    // Keeps about two lines of the current font visible, with 18 pixels for the edges; longer text
    // scrolls.
    textes->setFixedHeight(textes->fontMetrics().lineSpacing() * 2 + 18);
    connect(textes, &QPlainTextEdit::textChanged, this, [this, textes] {
        m_e.champTextes = textes->toPlainText();
        m_saisie = true;
    });
    l->addWidget(textes);
}

// Whether the activity is regulated, and who checked the record.
void CreationOrg::reglementeeEtVerifiePar(QVBoxLayout *l, QWidget *p)
{
    ui::Interrupteur *regle = ligneInterrupteur(l, p, QStringLiteral("Organisation réglementée"),
        QStringLiteral("Un agrément est exigé pour recevoir de l'épargne ou accorder du crédit."), theme::gris(),
        QStringLiteral("reglementee"));
    // Set before the connection, so opening the step does not mark the form as changed.
    regle->setChecked(m_e.estReglementee);
    connect(regle, &QAbstractButton::toggled, this, [this](bool oui) {
        m_e.estReglementee = oui;
        m_saisie = true;
        // The switch is one of the two conditions of the alert, which is shown or hidden at once
        // without a redraw.
        majAlerteVerification();
    });

    // champ has already connected the handler that stores the text. Qt calls the handlers of a
    // signal in the order they were connected, so the alert below is worked out from the new name
    // and not from the previous one.
    QLineEdit *verifie = champ(l, p, QStringLiteral("Vérifié par (nom de la personne compétente)"),
        QStringLiteral("verifiePar"), &creation::Etat::champVerifiePar);
    // Each keystroke shows or hides the alert below.
    connect(verifie, &QLineEdit::textChanged, this, [this] { majAlerteVerification(); });
}

void CreationOrg::ligneDateVerification(QVBoxLayout *l, QWidget *p)
{
    auto *date = new QHBoxLayout;
    QLabel *ligneDate = ui::texte(ui::Role::Corps,
        QStringLiteral("Date de vérification : ")
            + jourFrCreation(m_e.dateDeVerification, QStringLiteral("non vérifiée")),
        p);
    ligneDate->setObjectName(QStringLiteral("dateVerification"));
    date->addWidget(ligneDate, 1);
    auto *bouton = new ui::BoutonTexte(QStringLiteral("Choisir"), p);
    bouton->setObjectName(QStringLiteral("boutonDateVerification"));
    bouton->setIcon(ui::icone(QStringLiteral("calendar_today"), theme::em(), 18));
    bouton->setToolTip(QStringLiteral("Date de vérification"));
    connect(bouton, &QPushButton::clicked, this, [this] { choisirDate(true); });
    date->addWidget(bouton);
    l->addLayout(date);
}

void CreationOrg::pucesStatutReglementaire(QVBoxLayout *l, QWidget *p)
{
    l->addWidget(ui::texte(ui::Role::Valeur, QStringLiteral("Statut réglementaire de l'activité"), p));
    auto *puces = new ui::Flux(nullptr, 6);
    auto *groupe = new QButtonGroup(p);
    // The code on the left is what is stored in m_e and compared at the next drawing; the text on
    // the right is only displayed and can be reworded freely.
    const QList<QPair<QString, QString>> statuts = {{QStringLiteral("a_verifier"), QStringLiteral("À vérifier")},
        {QStringLiteral("non_soumise"), QStringLiteral("Non soumise à autorisation")},
        {QStringLiteral("declaree"), QStringLiteral("Déclarée")},
        {QStringLiteral("autorisee"), QStringLiteral("Autorisée (agrément)")}};
    for (const auto &[code, libelle] : statuts) {
        auto *puce = new ui::Puce(libelle, ui::Puce::Choix, p);
        puce->setObjectName(QStringLiteral("statut_") + code);
        puce->setFont(ui::police(0.9));
        puce->setChecked(code == m_e.statutReglementaire);
        groupe->addButton(puce);
        // Written on the user's click only: the chip released by the group does not overwrite the
        // new status.
        connect(puce, &QPushButton::clicked, this, [this, code] {
            m_e.statutReglementaire = code;
            m_saisie = true;
        });
        puces->addWidget(puce);
    }
    l->addLayout(puces);
}

// Private lending: the lender declares he lends his own funds.
void CreationOrg::declarationCreditPrive(QVBoxLayout *l, QWidget *p)
{
    // Drawn only for this type. The answer is kept in m_e, so it is still ticked when the user
    // comes back to the step.
    if (creation::typeCode(m_e) == QLatin1String("credit_prive")) {
        QFrame *b = boite(
            QStringLiteral(
                "Crédit privé individuel : Nuvra aide à gérer des prêts faits avec les fonds PROPRES du créancier "
                "(particulier, entreprise ou organisation). Ce n'est pas une autorisation d'exercer une activité "
                "financière réglementée. Recevoir des dépôts du public est une autre activité, désactivée dans ce "
                "type sauf agrément vérifié. Vérifie les règles de ton pays (prêt habituel, taux maximum, "
                "enregistrement)."),
            theme::couleurFondAttention(), theme::couleurFondAttention(), theme::texte(), p);
        auto *coche =
            new QCheckBox(QStringLiteral("Je prête mes propres fonds et je ne reçois pas de dépôts du public"), b);
        coche->setObjectName(QStringLiteral("declaration"));
        coche->setChecked(m_e.declarationFondsPropres);
        connect(coche, &QCheckBox::toggled, this, [this](bool oui) {
            m_e.declarationFondsPropres = oui;
            m_saisie = true;
        });
        // The box brings its own vertical layout from boite; the tick goes into it, under the
        // text.
        b->layout()->addWidget(coche);
        l->addWidget(b);
    }
}

void CreationOrg::boiteAlerteVerification(QVBoxLayout *l, QWidget *p)
{
    m_alerteVerification = boite(
        QStringLiteral(
            "Tant que la fiche n'est pas vérifiée, l'épargne, le crédit et les autres fonctions réglementées restent "
            "désactivés. Tu pourras la compléter plus tard dans « Modules et conformité »."),
        theme::couleurFondAlerte(), theme::bord(), theme::bord(), p);
    // The new name ends the effect of the style sheet set by boite, which targets its former name,
    // so the same frame is described again under this one.
    m_alerteVerification->setObjectName(QStringLiteral("alerteVerification"));
    m_alerteVerification->setStyleSheet(
        QStringLiteral("QFrame#alerteVerification { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(theme::couleurFondAlerte().name(), theme::bord().name()));
    l->addWidget(m_alerteVerification);
    // Gives the box its first visibility; it would otherwise appear even for an organisation that
    // is not regulated.
    majAlerteVerification();
}

void CreationOrg::majAlerteVerification()
{
    // Two conditions together: the organisation is declared regulated and its record does not pass
    // creation::verifie. The pointer is null while another step is shown.
    if (m_alerteVerification)
        m_alerteVerification->setVisible(m_e.estReglementee && !creation::verifie(m_e));
}

// Step 3 ------------------------------------------------------------------------

QComboBox *CreationOrg::choixDevise(const QString &libelle, const std::optional<QString> &courant,
    std::function<void(std::optional<QString>)> changement, bool aucune, const QStringList &codes, QWidget *p)
{
    // Made without an object name; etapeDevises gives it one when it places the menu.
    auto *c = menuFiltrant(p, QString(), libelle);
    // This entry carries an empty code, which the handler below turns into an absent currency.
    if (aucune)
        c->addItem(QStringLiteral("Aucune"), QString());
    for (const QString &code : codes)
        c->addItem(creation::nomDevise(m_e, code), code);
    // Without a current value the first entry is selected, which is right when it is "Aucune".
    // When that entry is not offered, the next lines clear the selection, so the menu does not
    // suggest a currency nobody chose.
    c->setCurrentIndex(std::max(0, c->findData(courant.value_or(QString()))));
    if (!courant && !aucune)
        c->setCurrentIndex(-1);
    // Runs on a choice by the user only, so building the menu neither calls changement nor marks
    // the form.
    connect(c, &QComboBox::activated, this, [this, c, changement](int index) {
        const QString code = c->itemData(index).toString();
        changement(code.isEmpty() ? std::nullopt : std::optional<QString>(code));
        m_saisie = true;
    });
    return c;
}

void CreationOrg::etapeDevises(QVBoxLayout *l, QWidget *p)
{
    // Puts the label, the name and the menu in place for the three currencies. It captures by
    // reference and is only used inside this method.
    const auto ajouter = [&](const QString &libelle, const QString &nom, QComboBox *c) {
        l->addWidget(ui::texte(ui::Role::Corps, libelle, p));
        c->setObjectName(nom);
        l->addWidget(c);
        l->addSpacing(6);
    };
    // This menu is limited to the country's currencies, while the two others list codesDevises.
    // Only the third can be left at "Aucune".
    ajouter(QStringLiteral("Devise du pays"), QStringLiteral("devisePays"),
        choixDevise(
            QStringLiteral("Devise du pays"), m_e.deviseDuPays,
            [this](std::optional<QString> d) { m_e.deviseDuPays = d; }, false, creation::codesDevisesPays(m_e), p));
    ajouter(QStringLiteral("Devise internationale"), QStringLiteral("deviseIntl"),
        choixDevise(
            QStringLiteral("Devise internationale"), m_e.deviseIntl,
            [this](std::optional<QString> d) { m_e.deviseIntl = d; }, false, creation::codesDevises(m_e), p));
    ajouter(QStringLiteral("Devise supplémentaire (facultative)"), QStringLiteral("deviseEnPlus"),
        choixDevise(
            QStringLiteral("Devise supplémentaire (facultative)"), m_e.deviseEnPlus,
            [this](std::optional<QString> d) { m_e.deviseEnPlus = d; }, true, creation::codesDevises(m_e), p));
}

// Step 4 ------------------------------------------------------------------------

void CreationOrg::etapeModules(QVBoxLayout *l, QWidget *p)
{
    for (const Json &m : m_e.modulesDispo) {
        // The rules for a module live in ligneModule: whether it appears, whether it is on,
        // whether it can be changed and what its subtitle says. This step only draws the answer.
        const creation::LigneModule ligne = creation::ligneModule(m_e, m);
        // A hidden module has no switch, so its presence in modulesCoches cannot be changed from
        // here.
        if (!ligne.visible)
            continue;
        const QString code = json::texte(m, "code");
        ui::Interrupteur *inter = ligneInterrupteur(l, p, json::texte(m, "nom"), ligne.sousTitre,
            ligne.alerte ? theme::bord() : theme::gris(), QStringLiteral("module_") + code);
        inter->setChecked(ligne.coche);
        inter->setEnabled(ligne.modifiable);
        connect(inter, &QAbstractButton::toggled, this, [this, code](bool oui) {
            // Removed first and then added, so the code is in the list at most once whatever the
            // number of toggles.
            m_e.modulesCoches.removeAll(code);
            if (oui)
                m_e.modulesCoches << code;
            m_saisie = true;
        });
        l->addSpacing(4);
    }
    l->addWidget(ui::texte(ui::Role::PetiteNote,
        QStringLiteral(
            "Les modules non choisis n'apparaissent pas à l'accueil du groupe. On peut les activer plus tard dans "
            "« Plus › Modules et conformité » (accès protégé)."),
        p));
    // Tells the user where this kind of group is chosen, as it depends on the type in the first
    // step and not on a switch here.
    if (!creation::estTontine(m_e))
        l->addWidget(ui::texte(ui::Role::PetiteNote,
            QStringLiteral("Tontine rotative (likelemba) : choisis le type « Tontine rotative » à la première étape."),
            p));
}

// Step 5 ------------------------------------------------------------------------

void CreationOrg::etapeRegles(QVBoxLayout *l, QWidget *p)
{
    QLineEdit *cycle =
        champ(l, p, QStringLiteral("Durée du cycle (mois)"), QStringLiteral("cycle"), &creation::Etat::champCycle);
    // A hint for on-screen keyboards and not a filter: other characters can still be entered.
    cycle->setInputMethodHints(Qt::ImhDigitsOnly);

    // The share settings make sense only with the savings module, looked up in the final list and
    // not just among the ticked ones. Without it m_blocParts stays null.
    if (creation::modulesFinaux(m_e).contains(QStringLiteral("epargne"))) {
        ui::Interrupteur *parts = ligneInterrupteur(l, p, QStringLiteral("Épargne en parts"),
            QStringLiteral(
                "Chaque membre achète des parts de valeur fixe à chaque réunion (modèle AVEC). Modifiable plus tard dans "
                "« Réglages protégés »."),
            theme::gris(), QStringLiteral("epargneEnParts"));
        parts->setChecked(m_e.epargneEnParts);
        // The three share fields sit in one widget, so the switch can show or hide them together.
        // Hiding keeps their texts in m_e.
        m_blocParts = new QWidget(p);
        auto *lp = new QVBoxLayout(m_blocParts);
        lp->setContentsMargins(0, 0, 0, 0);
        // The label names the country's currency chosen in step 3, or says so in words when none
        // is set. It is fixed until the next redraw.
        const QString devise = m_e.deviseDuPays ? *m_e.deviseDuPays : QStringLiteral("devise du pays");
        QLineEdit *valeur = champ(lp, m_blocParts, QStringLiteral("Valeur d'une part (") + devise + QLatin1Char(')'),
            QStringLiteral("valeurPart"), &creation::Etat::champValeurPart);
        valeur->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // The reading of the value takes m_e as well as the text, and its reason is shown under
        // the field while the user types.
        ui::lireChamp(valeur, [this](const QString &t) {
            return creation::lectureValeurPart(m_e, t);
        })->raisonSousLeChamp();
        auto *rangee = new QHBoxLayout;
        auto *gauche = new QVBoxLayout;
        champ(gauche, m_blocParts, QStringLiteral("Minimum par réunion"), QStringLiteral("partsMin"),
            &creation::Etat::champPartsMin);
        auto *droite = new QVBoxLayout;
        champ(droite, m_blocParts, QStringLiteral("Maximum par réunion"), QStringLiteral("partsMax"),
            &creation::Etat::champPartsMax);
        rangee->addLayout(gauche);
        rangee->addLayout(droite);
        lp->addLayout(rangee);
        m_blocParts->setVisible(m_e.epargneEnParts);
        l->addWidget(m_blocParts);
        connect(parts, &QAbstractButton::toggled, this, [this](bool oui) {
            m_e.epargneEnParts = oui;
            m_saisie = true;
            // The test protects the handler if the step has been replaced and the pointer cleared.
            if (m_blocParts)
                m_blocParts->setVisible(oui);
        });
    }

    l->addSpacing(6);
    l->addWidget(ui::texte(ui::Role::Valeur, QStringLiteral("Informations obligatoires pour chaque membre"), p));
    l->addWidget(ui::texte(ui::Role::PetiteNote, QStringLiteral("Le nom est toujours obligatoire."), p));
    // Four a row, fewer in a narrow window.
    auto *grille = ui::Flux::colonnes(150, 6);
    grille->bornerColonnes(1, 4);
    for (const QString &cle : creation::champsMembre()) {
        auto *puce = new ui::Puce(creation::libelleChamp(cle), ui::Puce::Filtre, p);
        puce->setObjectName(QStringLiteral("champ_") + cle);
        puce->setChecked(m_e.champsObligatoires.contains(cle));
        // These chips are independent, unlike the variants, so each one follows its own toggle.
        // Removing before adding keeps a key from appearing twice.
        connect(puce, &QPushButton::toggled, this, [this, cle](bool oui) {
            m_e.champsObligatoires.removeAll(cle);
            if (oui)
                m_e.champsObligatoires << cle;
            m_saisie = true;
        });
        grille->addWidget(puce);
    }
    l->addLayout(grille);
}

// Step 6 ------------------------------------------------------------------------

void CreationOrg::etapeFonds(QVBoxLayout *l, QWidget *p)
{
    // Worked out from the current state at each drawing, so returning to earlier steps and
    // changing modules changes this list. It is shown for information; only the name of the main
    // cash box can be edited here.
    const QStringList fonds = creation::fondsPrevus(m_e);
    if (fonds.isEmpty())
        l->addWidget(ui::texte(ui::Role::Note,
            QStringLiteral(
                "Aucun fonds pour le moment : active un module d'épargne, de crédit, de solidarité ou de sanctions."),
            p));
    for (const QString &f : fonds) {
        auto *rangee = new QHBoxLayout;
        auto *icone = new QLabel(p);
        icone->setPixmap(ui::imageIcone(QStringLiteral("savings"), theme::em(), 20));
        rangee->addWidget(icone);
        QLabel *nom = ui::texte(ui::Role::Corps, f, p);
        nom->setObjectName(QStringLiteral("fonds"));
        rangee->addWidget(nom, 1);
        l->addLayout(rangee);
    }
    l->addSpacing(8);
    champ(l, p, QStringLiteral("Nom de la caisse principale"), QStringLiteral("caisse"), &creation::Etat::champCaisse);
}

// Step 7 ------------------------------------------------------------------------

void CreationOrg::etapeBailleurs(QVBoxLayout *l, QWidget *p)
{
    // A donor is known here only by its position in the list, which names the card and is captured
    // by its two handlers.
    int index = 0;
    for (const Json &b : m_e.bailleursSaisis) {
        auto *carte = new ui::Carte(p);
        carte->setObjectName(QStringLiteral("bailleur_%1").arg(index));
        carte->definirCliquable(true);
        auto *lc = new QHBoxLayout(carte);
        lc->setContentsMargins(14, 10, 8, 10);
        auto *icone = new QLabel(carte);
        icone->setPixmap(ui::imageIcone(QStringLiteral("handshake"), theme::em(), 24));
        lc->addWidget(icone);
        auto *textes = new QVBoxLayout;
        textes->setSpacing(2);
        textes->addWidget(ui::texte(ui::Role::Valeur, json::texte(b, "nom"), carte));
        textes->addWidget(ui::texte(ui::Role::PetiteNote, creation::sousTitreBailleur(b), carte, theme::texte()));
        lc->addLayout(textes, 1);
        auto *supprimer = new QPushButton(carte);
        supprimer->setObjectName(QStringLiteral("supprimerBailleur"));
        supprimer->setIcon(ui::icone(QStringLiteral("delete"), theme::bord(), 22));
        supprimer->setToolTip(QStringLiteral("Retirer ce bailleur"));
        supprimer->setAccessibleName(QStringLiteral("Retirer ce bailleur"));
        supprimer->setFlat(true);
        supprimer->setCursor(Qt::PointingHandCursor);
        // The position is checked before erasing. The redraw is needed because the following rows
        // move up: after row 0 is removed, the former row 1 is row 0, and its old handlers would
        // act on the wrong donor.
        connect(supprimer, &QPushButton::clicked, this, [this, index] {
            if (index < int(m_e.bailleursSaisis.size()))
                m_e.bailleursSaisis.erase(m_e.bailleursSaisis.begin() + index);
            dessiner();
        });
        lc->addWidget(supprimer);
        connect(carte, &ui::Carte::touchee, this, [this, index] { ouvrirBailleur(index); });
        l->addWidget(carte);
        ++index;
    }
    auto *ajouter = new QPushButton(QStringLiteral("Ajouter un bailleur"), p);
    ajouter->setObjectName(QStringLiteral("ajouterBailleur"));
    ajouter->setIcon(ui::icone(QStringLiteral("add"), theme::em(), 20));
    ajouter->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 18px; padding: 8px 18px; color: %1; "
                       "background: transparent; }")
            .arg(ui::encreTexte(theme::em()).name()));
    ajouter->setCursor(Qt::PointingHandCursor);
    // No index means a new donor.
    connect(ajouter, &QPushButton::clicked, this, [this] { ouvrirBailleur(std::nullopt); });
    l->addWidget(ajouter, 0, Qt::AlignLeft);
    l->addWidget(ui::texte(ui::Role::PetiteNote,
        QStringLiteral(
            "Pour chaque bailleur : la convention (montant, dates, clauses), les rapports promis et l'accès qu'elle "
            "lui donne (aucun, tableau de bord sans données personnelles, ou lecture complète). Tu pourras "
            "compléter plus tard dans Plus › Bailleurs de fonds."),
        p));
}

// Opens the donor form over the wizard, filled for an existing row or empty for a new one, and
// stores the row it returns. The list in m_e changes only after the form has closed with a usable
// answer.
QCoro::Task<> CreationOrg::ouvrirBailleur(std::optional<int> index)
{
    QPointer<CreationOrg> garde(this);
    ui::Navigateur *nav = navigateur();
    if (!nav)
        co_return;
    Json entree;
    // An index outside the list is treated as no index at all, so the form opens empty and its
    // answer is placed as a new donor.
    if (index && *index >= 0 && *index < int(m_e.bailleursSaisis.size()))
        entree = m_e.bailleursSaisis[size_t(*index)];
    else
        index.reset();
    // The form receives the currencies chosen in step 3, so it offers those of this organisation.
    auto formulaire = nav->pousser(new BailleurFormPage(entree, creation::devisesChoisies(m_e)));
    const QVariant r = co_await std::move(formulaire);
    if (!garde)
        co_return;
    const Json ligne = BailleurFormPage::ligneDe(r);
    // A form closed without saving gives no object, and the list stays as it was.
    if (!ligne.is_object())
        co_return;
    creation::placerBailleur(m_e, ligne, index);
    m_saisie = true;
    dessiner();
}

// Step 8 ------------------------------------------------------------------------

void CreationOrg::etapeVerification(QVBoxLayout *l, QWidget *p)
{
    // This step has no field: it shows what m_e holds, as label and value in two columns. To
    // correct a value the user goes back to its step, and the summary is made again on return.
    auto *grille = new QGridLayout;
    grille->setHorizontalSpacing(24);
    grille->setVerticalSpacing(8);
    int ligne = 0;
    for (const auto &[libelle, valeur] : creation::resume(m_e)) {
        QLabel *g = ui::texte(ui::Role::Note, libelle, p);
        // Labels stay on one line and set the width of their column; the values take the remaining
        // width and can wrap.
        g->setWordWrap(false);
        grille->addWidget(g, ligne, 0, Qt::AlignTop);
        QLabel *v = ui::texte(ui::Role::Accent, valeur, p);
        v->setObjectName(QStringLiteral("resume_") + libelle);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grille->addWidget(v, ligne, 1);
        ++ligne;
    }
    grille->setColumnStretch(1, 1);
    l->addLayout(grille);
    l->addSpacing(8);
    // Warnings are only displayed here and block nothing by themselves: what prevents the
    // activation is validerEtape, called by suivant.
    for (const QString &a : creation::avertissements(m_e)) {
        auto *rangee = new QHBoxLayout;
        auto *icone = new QLabel(p);
        icone->setPixmap(ui::imageIcone(QStringLiteral("info_outline"), theme::bord(), 20));
        rangee->addWidget(icone, 0, Qt::AlignTop);
        QLabel *t = ui::texte(ui::Role::Corps, a, p, theme::bord());
        t->setObjectName(QStringLiteral("avertissement"));
        rangee->addWidget(t, 1);
        l->addLayout(rangee);
    }
    l->addSpacing(8);
    l->addWidget(ui::texte(ui::Role::PetiteNote,
        QStringLiteral(
            "Ensuite, dans Plus : l'équipe (rôles sur mesure, invitations par lien et code) et les bailleurs de fonds."),
        p));
}

// Sends the whole of m_e to the server and closes the page on success. On failure the page stays
// as it was, with its input, so that the user can try again.
QCoro::Task<> CreationOrg::activer()
{
    // Prevents a second sending while the first is under way.
    if (m_activationEnCours)
        co_return;
    QPointer<CreationOrg> garde(this);
    // Set before the two redraws, which read it to disable the buttons and the list.
    m_activationEnCours = true;
    majBoutons();
    dessinerListe();
    creation::Activation a;
    try {
        auto activation = creation::activer(m_e, creation::appelsServeur(delaiTransfertMs));
        a = co_await std::move(activation);
    } catch (...) {
        // If the page is gone there is no state left to restore and nowhere to show the message.
        if (!garde)
            co_return;
        // The server may have made it all the same: the next try looks first.
        m_e.creationEnvoyee = true;
        // Lifted only on failure. After a success it remains set, so nothing can start another
        // activation while the page closes.
        m_activationEnCours = false;
        majBoutons();
        dessinerListe();
        appli::msg(this, horsligne::lisible(std::current_exception()));
        co_return;
    }
    // Outlives the page: told even when the user left meanwhile.
    if (a.bailleursPerdus)
        appli::annoncer(creation::kBailleursNonEnregistres);
    if (garde)
        fermer(true);
}

// Leaving ---------------------------------------------------------------------------

void CreationOrg::retourDemande()
{
    // While the organisation is being activated the page stays.
    if (!m_activationEnCours)
        ui::Page::retourDemande();
}

bool CreationOrg::saisieEnCours() const
{
    // True after any recorded edit and after a move to the next step; building a step's widgets
    // does not set it.
    return m_saisie;
}

ui::Page::QuestionSortie CreationOrg::questionSortie() const
{
    return {.titre = QStringLiteral("Abandonner la création ?"), .action = QStringLiteral("Abandonner")};
}

void CreationOrg::keyPressEvent(QKeyEvent *e)
{
    // A key arrives here only when the focused widget did not use it: in the multi-line text
    // field, Return writes a new line and does not change step.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        suivant();
        return;
    }
    // Goes through retourDemande and not straight to closing, so Escape is also ignored during an
    // activation.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        retourDemande();
        return;
    }
    ui::Page::keyPressEvent(e);
}

void CreationOrg::resizeEvent(QResizeEvent *e)
{
    // The list takes a fixed 230 pixels. From a width of 760 there is room for it beside the step;
    // at 759 it is hidden and the step gets the whole width.
    ui::Page::resizeEvent(e);
    // On a narrow window the title bar alone says where the user is.
    m_liste->setVisible(width() >= 760);
}
