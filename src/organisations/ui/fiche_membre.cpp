/*
 * Shows one member on a page that is rebuilt from a view model at each load. The constructor
 * starts reading the photo separately; afficher computes m_vue, then fills two columns with the
 * cards its sections allow. An action checks the user's right where it needs one, asks in a dialog
 * or opens another page, queues its rows or changes the photo, and then reloads or redraws what
 * changed. m_occupee keeps two actions from overlapping, and a QPointer checked after each wait
 * keeps a closed page from being touched.
 */
#include "organisations/ui/fiche_membre.h"

#include "closing/confiance.h"
#include "organisations/ui/objectifs_membre.h"
#include "platform/ui/texte.h"

#include "base/horloge.h"
#include "base/theme.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "closing/rapports.h"
#include "closing/ui/rapports_ui.h"
#include "pages/messages.h"
#include "documents/ui/partage.h"
#include "engine/credits.h"
#include "meetings/alertes.h"
#include "organisations/fiche.h"
#include "platform/images_texte.h"
#include "organisations/ui/images.h"
#include "organisations/membreform.h"
#include "organisations/ui/membre_form.h"
#include "pages/registre.h"
#include "organisations/ui/tableau.h"
#include "platform/ui/controles.h"
#include "platform/ui/flux.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"
#include "team/equipe.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>

namespace {

// The currency table is asked for because amounts are written with its decimals. The width allowed
// is above the 860 at which DeuxColonnes puts its columns side by side.
PageOrg::Options optionsFicheMembre()
{
    PageOrg::Options o;
    o.devises = true;
    o.largeurMax = 1200;
    return o;
}

// The round avatar: the photo, else the member's number on the action
// colour; a camera badge at its lower right. A click or Enter changes the
// photo.
class Avatar : public QWidget
{
public:
    Avatar(QWidget *parent) : QWidget(parent)
    {
        // Larger than the 64 wide disc, to leave room for the focus ring around it and the badge
        // that sticks out at the lower right.
        setFixedSize(72, 72);
        setCursor(Qt::PointingHandCursor);
        // Lets the avatar be reached with the Tab key as well as by a click, so that keyPressEvent
        // can receive Enter.
        setFocusPolicy(Qt::StrongFocus);
        setToolTip(QStringLiteral("Photo du membre"));
        setAccessibleName(QStringLiteral("Photo du membre"));
    }
    // Can be called again at any time; the new content appears at the next paint. A null photo
    // brings the number back.
    void definir(const QString &numero, const QImage &photo)
    {
        m_numero = numero;
        m_image = photo;
        update();
    }
    bool avecPhoto() const { return !m_image.isNull(); }
    // Called on a click or an activation key. It may be left empty: both handlers test it first.
    std::function<void()> touche;

protected:
    // Painted from back to front: the disc, the badge over its edge, then the focus ring.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF disque(2, 2, 64, 64);
        QPainterPath rond;
        rond.addEllipse(disque);
        if (!m_image.isNull()) {
            // The round clip is for the photo alone. The badge reaches 68 where the disc ends at
            // 66, so without the restore below its edge would be cut off.
            p.save();
            p.setClipPath(rond);
            // Scaled in device pixels, so the photo stays sharp on a dense screen, and until it
            // covers the disc. The centre square is then cut out: at ratio 1 a photo of 720 by 360
            // becomes 128 by 64, c is 64, and the source starts at x = 32, y = 0. A portrait photo
            // is cut at the top and bottom in the same way.
            const QImage im = m_image.scaled(
                disque.size().toSize() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            QRectF source(0, 0, im.width(), im.height());
            const qreal c = qMin(im.width(), im.height());
            source = QRectF((im.width() - c) / 2, (im.height() - c) / 2, c, c);
            p.drawImage(disque, im, source);
            p.restore();
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(theme::em());
            p.drawEllipse(disque);
            p.setPen(theme::blanc());
            p.setFont(ui::police(20.0 / 14.0, QFont::DemiBold));
            p.drawText(disque, Qt::AlignCenter, m_numero);
        }
        const QRectF badge(46, 46, 22, 22);
        // The outline has the colour of the page, which separates the badge from the photo behind
        // it.
        p.setPen(QPen(theme::couleurFond(), 2));
        p.setBrush(theme::dore());
        p.drawEllipse(badge);
        p.drawPixmap(
            badge.adjusted(4, 4, -4, -4).toRect(), ui::imageIcone(QStringLiteral("photo_camera"), theme::texte(), 14));
        if (hasFocus()) {
            // One pixel outside the disc with a pen of 2, so the ring covers 0 to 68 and stays
            // within the 72 of the widget.
            p.setPen(QPen(theme::dore(), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(disque.adjusted(-1, -1, 1, 1));
        }
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Counts on release and inside the widget, so a press can still be abandoned by dragging
        // away before letting go.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && touche)
            touche();
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        // Other keys go to the base class, which lets them travel on to the parent; swallowing
        // them would block the page's own keys while the avatar has the focus.
        if (ui::toucheActivation(e) && touche)
            touche();
        else
            QWidget::keyPressEvent(e);
    }

private:
    QString m_numero;
    QImage m_image;
};

// Two columns side by side on a wide window, one under the other on a
// narrow one.
class DeuxColonnes : public QWidget
{
public:
    explicit DeuxColonnes(QWidget *parent) : QWidget(parent)
    {
        m_rangee = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_rangee->setContentsMargins(0, 0, 0, 0);
        m_rangee->setSpacing(24);
        // Goes through the addresses of the two members, so one body creates both columns. Each
        // layout sits on a widget of its own, which the cards find through parentWidget().
        for (QVBoxLayout **c : {&m_gauche, &m_droite}) {
            auto *w = new QWidget(this);
            *c = new QVBoxLayout(w);
            (*c)->setContentsMargins(0, 0, 0, 0);
            (*c)->setSpacing(12);
            (*c)->setAlignment(Qt::AlignTop);
            // Equal stretch gives both columns the same width, and the top alignment keeps the
            // shorter one from being spread over the height of the other.
            m_rangee->addWidget(w, 1, Qt::AlignTop);
        }
    }
    QVBoxLayout *gauche() const { return m_gauche; }
    QVBoxLayout *droite() const { return m_droite; }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        // Decided from the real width at each resize: at 860 the columns are side by side, at 859
        // the right one goes below the left one. The cards are not rebuilt.
        m_rangee->setDirection(width() >= 860 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        QWidget::resizeEvent(e);
    }

private:
    QBoxLayout *m_rangee;
    QVBoxLayout *m_gauche = nullptr;
    QVBoxLayout *m_droite = nullptr;
};

// The object name is made from the text shown, for example "titre_Crédits", so rewording a title
// also changes the name it is found by.
QLabel *titreFicheMembre(const QString &texte, QWidget *parent)
{
    auto *l = ui::texte(ui::Role::Titre, texte, parent);
    l->setObjectName(QStringLiteral("titre_") + texte);
    return l;
}

// A detail row: the label muted in a column 130 wide, then the value, or
// "Non renseigné" muted.
QWidget *ligneFicheMembre(const QString &libelle, const std::optional<QString> &valeur, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    auto *l = ui::texte(ui::Role::Note, libelle, w);
    l->setFixedWidth(130);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A value of spaces counts as missing too, so it gets the muted colour like an absent one.
    const bool vide = !valeur || valeur->trimmed().isEmpty();
    auto *v = ui::texte(ui::Role::Corps, fiche_membre::texteDetail(valeur), w, vide ? theme::gris() : theme::texte());
    v->setObjectName(QStringLiteral("detail_") + libelle);
    // Lets a phone number or an address be selected and copied from the sheet.
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    h->addWidget(l);
    h->addWidget(v, 1);
    return w;
}

// As with the titles, the object name follows the text. carteActions replaces it for the trust
// index, after this call.
QPushButton *boutonAction(const QString &texte, const QString &icone, QWidget *parent)
{
    auto *b = new QPushButton(ui::icone(icone, theme::em(), 20), texte, parent);
    ui::definirPropriete(b, "classe", QStringLiteral("contour"));
    // Less padding than other outlined buttons: the longest action fits the
    // smallest window.
    b->setStyleSheet(QStringLiteral("QPushButton { padding: 0 12px; }"));
    b->setObjectName(QStringLiteral("action_") + texte);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The "alerte" property is what sets this card apart from an ordinary one; the style is left to
// the application's rules for it.
QWidget *carteAlerte(QWidget *parent)
{
    auto *c = new ui::Carte(parent);
    ui::definirPropriete(c, "alerte", true);
    return c;
}

// The cards that need nothing of the page but its view model.

// The savings in the reference currency, with the shares held.
void carteEpargne(const fiche_membre::Vue &vue, const fiche_membre::Decimales &dec, QVBoxLayout *col)
{
    // The new card takes its parent from the column, so the column's layout must already be
    // installed on a widget, as DeuxColonnes does. The other card builders rely on this as well.
    auto *c = new ui::Carte(col->parentWidget());
    c->setObjectName(QStringLiteral("carteEpargne"));
    auto *h = new QHBoxLayout(c);
    h->setContentsMargins(16, 12, 16, 12);
    auto *v = new QVBoxLayout;
    v->addWidget(ui::texte(ui::Role::Valeur, QStringLiteral("Épargne"), c));
    const QString parts = fiche_membre::ligneParts(vue, dec);
    // The line is empty when there are no shares to tell; no label is added then, and no gap is
    // left under the title.
    if (!parts.isEmpty()) {
        auto *p = ui::texte(ui::Role::PetiteNote, parts, c);
        p->setObjectName(QStringLiteral("ligneParts"));
        v->addWidget(p);
    }
    h->addLayout(v, 1);
    auto *montant = ui::texte(ui::Role::Chiffre, fiche_membre::texteEpargne(vue, dec), c);
    montant->setObjectName(QStringLiteral("montantEpargne"));
    // The amount stays on one line; when space is short it is the text on the left that gives way.
    montant->setWordWrap(false);
    h->addWidget(montant, 0, Qt::AlignRight | Qt::AlignVCenter);
    col->addWidget(c);
}

// The member's irregularities, one line each with its level's icon; nothing
// when there is none.
void carteIrregularites(const QList<Alerte> &liste, QVBoxLayout *col)
{
    if (liste.isEmpty())
        return;
    QWidget *parent = col->parentWidget();
    col->addWidget(titreFicheMembre(QStringLiteral("Irrégularités"), parent));
    for (const Alerte &a : liste) {
        auto *w = new QWidget(parent);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        auto *i = new QLabel(w);
        i->setPixmap(ui::imageIcone(alertes::nomIcone(a.icone), alertes::couleurNiveau(a.niveau), 18));
        h->addWidget(i, 0, Qt::AlignTop);
        // The message turns to the warning colour at the gravest level alone; for the others the
        // icon's colour tells the level.
        auto *t = ui::texte(ui::Role::Corps, a.message, w, a.niveau == Niveau::grave ? theme::bord() : theme::texte());
        t->setObjectName(QStringLiteral("alerteMembre"));
        h->addWidget(t, 1);
        col->addWidget(w);
    }
}

// One row per detail, filled or not: a missing value is shown as such, so the user sees what
// remains to be completed.
void carteDetails(const Json &membre, QVBoxLayout *col)
{
    QWidget *parent = col->parentWidget();
    col->addWidget(titreFicheMembre(QStringLiteral("Informations personnelles"), parent));
    for (const fiche_membre::Detail &det : fiche_membre::details(membre))
        col->addWidget(ligneFicheMembre(det.libelle, det.valeur, parent));
}

// One tag per attendance status over the cycle.
void cartePonctualite(const fiche_membre::Vue &vue, QVBoxLayout *col)
{
    QWidget *parent = col->parentWidget();
    col->addWidget(titreFicheMembre(QStringLiteral("Ponctualité au cours du cycle"), parent));
    auto *w = new QWidget(parent);
    auto *h = new ui::Flux(w, 6);
    h->setContentsMargins(0, 0, 0, 0);
    // The tags follow one another and wrap to the next line when the column is narrow.
    for (const fiche_membre::Ponctualite &p : fiche_membre::ponctualite(vue.presences)) {
        auto *tag = new QLabel(p.texte, w);
        tag->setObjectName(QStringLiteral("ponctualite_") + p.statut);
        tag->setProperty("alerte", p.alerte);
        tag->setFont(ui::police(12.0 / 14.0));
        tag->setStyleSheet(
            QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 4px 8px; }")
                .arg((p.alerte ? theme::couleurFondAlerte() : theme::beige()).name(), theme::texte().name()));
        h->addWidget(tag);
    }
    col->addWidget(w);
}

// One loan: a round badge (late, still owed, settled), the amount and due
// date, what remains.
ui::Carte *carteCredit(const fiche_membre::LigneCredit &lc, QWidget *parent)
{
    auto *c = new ui::Carte(parent);
    c->setObjectName(QStringLiteral("credit_") + lc.id);
    // Makes the card answer to clicks; carteCredits connects them, because this function does not
    // know the page.
    c->definirCliquable(true);
    auto *h = new QHBoxLayout(c);
    h->setContentsMargins(12, 8, 12, 8);
    auto *badge = new QLabel(c);
    // Late is tested first, so a late loan that is still owed gets the warning colour and not the
    // gold one. One owed and on time is gold, one settled in time has the action colour.
    const QColor fond = lc.enRetard ? theme::bord() : lc.resteDu ? theme::dore() : theme::em();
    QPixmap pm = ui::toile(32, 32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fond);
    p.drawEllipse(QRectF(0, 0, 32, 32));
    p.drawPixmap(QRect(7, 7, 18, 18),
        ui::imageIcone(lc.resteDu ? QStringLiteral("payments") : QStringLiteral("check"), theme::blanc(), 18));
    // The painter must let go of the pixmap before the label takes it.
    p.end();
    badge->setPixmap(pm);
    h->addWidget(badge);
    auto *v = new QVBoxLayout;
    v->addWidget(ui::texte(ui::Role::Valeur, lc.titre, c));
    v->addWidget(ui::texte(ui::Role::PetiteNote, lc.sousTitre, c, lc.enRetard ? theme::bord() : theme::gris()));
    h->addLayout(v, 1);
    // Settled comes first here: an amount in the warning colour means that something is still owed
    // and late.
    auto *reste = ui::texte(ui::Role::Valeur, lc.reste, c,
        !lc.resteDu       ? theme::em()
            : lc.enRetard ? theme::bord()
                          : theme::texte());
    reste->setObjectName(QStringLiteral("resteCredit"));
    reste->setWordWrap(false);
    h->addWidget(reste);
    return c;
}

// The recent movements as a table as tall as its lines (the whole page
// scrolls), or a note when there is none.
void carteHistorique(const QList<fiche_membre::LigneHistorique> &hist, QVBoxLayout *col)
{
    using fiche_membre::Sens;
    QWidget *parent = col->parentWidget();
    col->addWidget(titreFicheMembre(QStringLiteral("Historique récent"), parent));
    if (hist.isEmpty()) {
        auto *l = ui::texte(ui::Role::Note, QStringLiteral("Aucun mouvement."), parent);
        l->setObjectName(QStringLiteral("aucunMouvement"));
        col->addWidget(l);
        return;
    }
    auto *t = ui_membres::nouvelleTable(parent, QStringLiteral("historique"),
        {QStringLiteral("Opération"), QStringLiteral("Date"), QStringLiteral("Montant")});
    t->setRowCount(int(hist.size()));
    t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    t->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    t->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int r = 0; r < hist.size(); ++r) {
        const fiche_membre::LigneHistorique &lh = hist[r];
        t->setItem(r, 0, new QTableWidgetItem(lh.titre));
        t->setItem(r, 1, new QTableWidgetItem(lh.date));
        auto *mt = new QTableWidgetItem(lh.montant);
        mt->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Money going out has the warning colour, money coming in the action colour, and a
        // movement that changes no balance is grey.
        mt->setForeground(lh.sens == Sens::Neutre ? theme::gris()
                : lh.sens == Sens::Sortie         ? theme::bord()
                                                  : theme::em());
        QFont f = mt->font();
        f.setWeight(QFont::Medium);
        mt->setFont(f);
        t->setItem(r, 2, mt);
    }
    // Computed after the rows are filled, because it adds up their real heights. With a header of
    // 30, a frame of 1 and three rows of 40 it gives 30 + 2 + 120 = 152, so no row is hidden
    // although the scroll bar is off.
    int hauteur = t->horizontalHeader()->height() + 2 * t->frameWidth();
    for (int r = 0; r < t->rowCount(); ++r)
        hauteur += t->rowHeight(r);
    t->setFixedHeight(hauteur);
    col->addWidget(t);
}

} // namespace

// The title stays empty until afficher knows the member's name. The toolbar actions exist from the
// start, before any data, so both methods behind them begin by testing m_vue.trouve.
FicheMembre::FicheMembre(Json org, QString membreId, QWidget *parent)
    : PageOrg(std::move(org), QString(), optionsFicheMembre(), parent), m_membreId(std::move(membreId))
{
    setObjectName(QStringLiteral("ficheMembre"));
    barre()->ajouterAction(ui::icone(QStringLiteral("description"), Qt::white), QStringLiteral("Fiche complète"),
        [this] { partagerFiche(); });
    barre()->ajouterAction(
        ui::icone(QStringLiteral("edit"), Qt::white), QStringLiteral("Modifier"), [this] { modifier(); });
    // Not awaited: the photo comes when it is ready, before or after the rest of the page, and
    // redessinerAvatar copes with both.
    chargerPhoto();
}

// The registry passes the member inside the organisation's map. The id is taken out of the copy,
// so org() stays the plain organisation that is later handed to other pages, and is read from the
// untouched original.
FicheMembre *FicheMembre::depuisRegistre(const Json &org)
{
    Json o = org;
    if (o.is_object())
        o.erase("membre_id");
    return new FicheMembre(std::move(o), json::valeurTexte(org, "membre_id"));
}

// Null means that the currencies are not loaded. The functions that format amounts take this
// pointer, so they have to accept null.
const InfoDevises *FicheMembre::tableDevises() const
{
    return devisesChargees() ? &devises() : nullptr;
}

// Fills in what all movements of this page share: the organisation, the member, the current user
// and today's date. It builds the row and queues nothing; that is the work of mettreEnFile.
Json FicheMembre::mouvement(const QString &type, const QString &devise, double montant, Json details) const
{
    return fiche_membre::mouvement(org(), m_membreId, type, devise, montant, std::move(details),
        Local::utilisateurActuel(), credits::aujourdhui());
}

// While a state text fills the page, the member's name must not stay in the bar above it.
void FicheMembre::afficherEtat(const QString &texte, bool echec)
{
    barre()->definirTitre(QString());
    PageOrg::afficherEtat(texte, echec);
}

// Called for each load. It computes the view first because all the cards read m_vue, and keeps it
// for the actions triggered later.
void FicheMembre::afficher(const DonneesOrg &d)
{
    m_vue = fiche_membre::vue(d, tableDevises(), m_membreId, Horloge::maintenant());
    // The avatar of the previous drawing must not be reached any more. A photo that arrives while
    // this is null is kept in m_image and shown when carteIdentite makes the next avatar.
    m_avatar = nullptr;
    // The id may match no member in the loaded data. Returning here leaves m_vue.trouve false,
    // which stops the actions of the toolbar.
    if (!m_vue.trouve) {
        barre()->definirTitre(QString());
        auto *l = new QLabel(QStringLiteral("Membre introuvable."), contenu());
        l->setObjectName(QStringLiteral("etatPage"));
        l->setAlignment(Qt::AlignCenter);
        corps()->addSpacing(32);
        corps()->addWidget(l);
        return;
    }
    const fiche_membre::Decimales dec = fiche_membre::decimalesDe(tableDevises());
    const fiche_membre::Sections &s = m_vue.sections;
    barre()->definirTitre(json::valeurTexte(m_vue.membre, "nom_complet"));
    // A gesture of this member the server refused is not in the cards below.
    montrerRefusees("membre_id", m_membreId);

    auto *colonnes = new DeuxColonnes(contenu());
    corps()->addWidget(colonnes);
    QVBoxLayout *g = colonnes->gauche();
    QVBoxLayout *dr = colonnes->droite();

    carteIdentite(g);
    if (s.epargne)
        carteEpargne(m_vue, dec, g);
    carteSituation(g);
    carteIrregularites(fiche_membre::alertesDuMembre(d, m_vue, tableDevises(), m_membreId), g);
    // The card needs the module and something to pay, so a member without fines has neither the
    // text nor its two buttons.
    if (s.sanctions && !m_vue.amendes.empty())
        carteAmendes(dec, g);
    carteActions(g);

    carteDetails(m_vue.membre, dr);
    if (s.reunions)
        cartePonctualite(m_vue, dr);
    if (s.credit)
        carteCredits(dr);
    carteHistorique(fiche_membre::historique(m_vue.mouvements, dec), dr);

    // Read once per sheet; each redraw hands the section the new savings.
    dr->addWidget(titreFicheMembre(QStringLiteral("Objectifs d'épargne"), dr->parentWidget()));
    // The state belongs to the page while the section is recreated with each drawing, so the goals
    // already read are not asked for again after a reload.
    if (!m_objectifs) {
        m_objectifs = new EtatObjectifs(org(), m_membreId, this);
        m_objectifs->actualiser();
    }
    dr->addWidget(
        new ObjectifsMembre(m_objectifs, objectifs::epargneParDevise(d.mouvements(), m_membreId), dr->parentWidget()));
    corps()->addStretch(1);
}

// The avatar beside the member's name and number.
void FicheMembre::carteIdentite(QVBoxLayout *col)
{
    QWidget *parent = col->parentWidget();
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(16);
    auto *a = new Avatar(w);
    a->setObjectName(QStringLiteral("avatar"));
    // m_image outlives the drawings, so a reload shows the photo at once without reading it again.
    a->definir(json::valeurTexte(m_vue.membre, "numero"), m_image);
    a->touche = [this] { changerPhoto(); };
    // Kept so that prendrePhoto can change the picture without redrawing the page.
    m_avatar = a;
    h->addWidget(a);
    auto *v = new QVBoxLayout;
    auto *n = ui::texte(ui::Role::Titre, json::valeurTexte(m_vue.membre, "nom_complet"), w);
    n->setObjectName(QStringLiteral("nomMembre"));
    auto *sous = ui::texte(ui::Role::Note, fiche_membre::sousTitreIdentite(m_vue.membre), w);
    sous->setObjectName(QStringLiteral("numeroMembre"));
    v->addStretch(1);
    v->addWidget(n);
    v->addWidget(sous);
    v->addStretch(1);
    h->addLayout(v, 1);
    col->addWidget(w);
}

// The member's situation runs the closing simulation of the whole
// organisation, so the card is filled right after the page shows.
void FicheMembre::carteSituation(QVBoxLayout *col)
{
    // An empty widget holds the card's position in the column, so the card lands in the right
    // place when it is filled later.
    auto *place = new QWidget(col->parentWidget());
    place->setObjectName(QStringLiteral("placeSituation"));
    auto *l = new QVBoxLayout(place);
    l->setContentsMargins(0, 0, 0, 0);
    col->addWidget(place);
    // Numbers this drawing. If the page is drawn twice before the timer fires, the first callback
    // holds 1 while m_dessins is 2, so it returns and the costly simulation runs once, for the
    // latest drawing.
    const int dessin = ++m_dessins;
    // Runs when control is back in the event loop. With place as its context, the callback is
    // dropped if that widget has been destroyed, so the pointer it captured is valid when it runs.
    QTimer::singleShot(0, place, [this, place, dessin] {
        if (dessin != m_dessins)
            return;
        QWidget *carte = rapports::carteSituation(
            rapports::situationMembre(org(), donnees(), tableDevises(), m_membreId, Horloge::maintenant()), place);
        carte->setObjectName(QStringLiteral("carteSituation"));
        place->layout()->addWidget(carte);
    });
}

// The unpaid fines, with settling and cancelling them.
void FicheMembre::carteAmendes(const fiche_membre::Decimales &dec, QVBoxLayout *col)
{
    // Shows the total per currency; afficher calls it when there is at least one fine.
    auto *c = carteAlerte(col->parentWidget());
    c->setObjectName(QStringLiteral("carteAmendes"));
    auto *v = new QVBoxLayout(c);
    v->setContentsMargins(16, 12, 16, 12);
    auto *t = ui::texte(ui::Role::Fort, fiche_membre::texteAmendes(m_vue, dec), c, theme::bord());
    t->setObjectName(QStringLiteral("texteAmendes"));
    v->addWidget(t);
    auto *h = new ui::Flux(nullptr, 6);
    auto *encaisser = new ui::BoutonPlein(QStringLiteral("Encaisser"), c);
    encaisser->setObjectName(QStringLiteral("encaisserAmendes"));
    auto *annuler = new ui::BoutonTexte(QStringLiteral("Annuler (décision du groupe)"), c);
    annuler->setObjectName(QStringLiteral("annulerAmendes"));
    // A copy, so both buttons act on the amounts written on this card even if m_vue is replaced
    // before the click.
    const Json amendes = m_vue.amendes;
    connect(encaisser, &QPushButton::clicked, this, [this, amendes] { reglerAmendes(amendes); });
    connect(annuler, &QPushButton::clicked, this, [this, amendes] { annulerAmendes(amendes); });
    h->addWidget(encaisser);
    h->addWidget(annuler);
    v->addLayout(h);
    col->addWidget(c);
}

// The actions on the member the modules open, one under the other.
void FicheMembre::carteActions(QVBoxLayout *col)
{
    auto *w = new QWidget(col->parentWidget());
    auto *grille = new QGridLayout(w);
    grille->setContentsMargins(0, 4, 0, 4);
    // Collected first and placed at the end, so an action that is left out makes no empty row.
    QList<QPushButton *> boutons;
    if (m_vue.sections.credit) {
        auto *b = boutonAction(QStringLiteral("Nouveau crédit pour ce membre"), QStringLiteral("add"), w);
        connect(b, &QPushButton::clicked, this, [this] { nouveauCredit(); });
        boutons << b;
    }
    if (m_vue.sections.sanctions) {
        auto *b = boutonAction(QStringLiteral("Appliquer une sanction"), QStringLiteral("gavel"), w);
        connect(b, &QPushButton::clicked, this, [this] { appliquerSanction(); });
        boutons << b;
    }
    auto *f =
        boutonAction(QStringLiteral("Fiche complète (imprimer, PDF, SMS, e-mail)"), QStringLiteral("description"), w);
    connect(f, &QPushButton::clicked, this, [this] { partagerFiche(); });
    boutons << f;
    if (confiance::peutVoirConfiance(org(), true)) {
        auto *b = boutonAction(QStringLiteral("Indice de confiance et attestation"), QStringLiteral("verified"), w);
        b->setObjectName(QStringLiteral("indiceConfiance"));
        connect(b, &QPushButton::clicked, this, [this] {
            // The index page reads its member from the map it is given.
            Json cible = org();
            cible["membre_id"] = u8(m_membreId);
            // The name is passed along when the member has one; otherwise the key is left out
            // instead of being sent as null.
            if (!json::estNul(m_vue.membre, "nom_complet"))
                cible["nom_membre"] = json::champ(m_vue.membre, "nom_complet");
            // The last argument asks for a reload when that page closes with true.
            pousser(QStringLiteral("IndiceConfiancePage"), cible, QStringLiteral("Indice de confiance"), true);
        });
        boutons << b;
    }
    // One column, with the row equal to the position in the list.
    for (int i = 0; i < boutons.size(); ++i)
        grille->addWidget(boutons[i], i, 0);
    col->addWidget(w);
}

// The member's loans, or a note when there is none; a click opens one.
void FicheMembre::carteCredits(QVBoxLayout *col)
{
    QWidget *parent = col->parentWidget();
    col->addWidget(titreFicheMembre(QStringLiteral("Crédits"), parent));
    if (m_vue.credits.isEmpty()) {
        auto *l = ui::texte(ui::Role::Note, QStringLiteral("Aucun crédit pour ce membre."), parent);
        l->setObjectName(QStringLiteral("aucunCredit"));
        col->addWidget(l);
    }
    for (const EtatCredit &e : m_vue.credits) {
        const fiche_membre::LigneCredit lc = fiche_membre::ligneCredit(e);
        ui::Carte *c = carteCredit(lc, parent);
        // The id is captured by copy, because lc ends with this turn of the loop.
        connect(c, &ui::Carte::touchee, this, [this, id = lc.id] { ouvrirCredit(id); });
        col->addWidget(c);
    }
}

// The cast holds because carteIdentite stores nothing but an Avatar in m_avatar. When no avatar is
// on the page it is null and there is nothing to redraw.
void FicheMembre::redessinerAvatar()
{
    if (auto *a = static_cast<Avatar *>(m_avatar))
        a->definir(json::valeurTexte(m_vue.membre, "numero"), m_image);
}

// Keeps the photo in two forms: m_image for the screen, and m_photo for the full sheet that is
// shared.
void FicheMembre::prendrePhoto(const Json &texte)
{
    // Only a picture that decodes within the pixel bound counts: anything
    // else leaves the avatar with the member's number. The avatar scales it
    // at each paint: it is kept at the size shown.
    m_image = organisations::imageAffichee(texte);
    // Follows m_image, so a picture that could not be shown does not go into the shared sheet
    // either.
    m_photo = m_image.isNull() ? std::nullopt : organisations::imageDe(texte);
    redessinerAvatar();
}

// Runs once, from the constructor, beside the loading of the data.
QCoro::Task<> FicheMembre::chargerPhoto()
{
    QPointer<FicheMembre> garde(this);
    QString texte;
    try {
        auto lecture = Local::photoMembre(m_membreId);
        texte = co_await std::move(lecture);
    } catch (...) {
        // A photo that cannot be read is no reason to disturb the user: the avatar keeps the
        // number and the rest of the page works.
        co_return;
    }
    // Read once; a photo changed meanwhile on this page stays.
    if (!garde || m_photoLue)
        co_return;
    // Marked as read even when the text is empty: no photo is an answer too.
    m_photoLue = true;
    if (!texte.isEmpty())
        prendrePhoto(Json(u8(texte)));
}

// Opens a registered page and waits until it closes. With seulementSiVrai the sheet reloads when
// that page returns true; without it, at each return. The arguments are taken by value because
// they must last across the wait.
QCoro::Task<> FicheMembre::pousser(QString nom, Json cible, QString titreFicheMembre, bool seulementSiVrai)
{
    ui::Navigateur *nav = ui::Navigateur::de(this);
    // Without a navigator around the page there is nowhere to push to, so the action ends quietly.
    if (!nav)
        co_return;
    QPointer<FicheMembre> garde(this);
    auto t = nav->pousser(registre::creer(nom, cible, titreFicheMembre));
    const QVariant r = co_await std::move(t);
    // The guard comes first: the sheet may have been closed while the other page was on top.
    if (garde && (!seulementSiVrai || r.toBool()))
        recharger();
}

// Opens the member's form filled with the values on screen. It needs the member found, since the
// form receives its number and its fields.
QCoro::Task<> FicheMembre::modifier()
{
    if (!m_vue.trouve || !equipe::verifierDroit(this, org(), QStringLiteral("membres")))
        co_return;
    ui::Navigateur *nav = ui::Navigateur::de(this);
    if (!nav)
        co_return;
    QPointer<FicheMembre> garde(this);
    auto *form = new MembreForm(
        orgId(), json::entier(m_vue.membre, "numero"), m_vue.membre, membreform::requisDe(donnees().cfg()));
    auto t = nav->pousser(form);
    const QVariant r = co_await std::move(t);
    // Leaving the form without saving does not return true, and the sheet is then left as it is.
    if (garde && r.toBool())
        recharger();
}

// The credit page reads the member from the map, so the id is added to a copy of the organisation.
// The sheet is reloaded if a loan was made.
QCoro::Task<> FicheMembre::nouveauCredit()
{
    if (!equipe::verifierDroit(this, org(), QStringLiteral("credit")))
        co_return;
    Json cible = org();
    cible["membre_id"] = u8(m_membreId);
    auto t = pousser(QStringLiteral("NouveauCredit"), std::move(cible), QStringLiteral("Nouveau crédit"), true);
    co_await std::move(t);
}

QCoro::Task<> FicheMembre::ouvrirCredit(QString creditId)
{
    Json cible = org();
    cible["credit_id"] = u8(creditId);
    // False here: the loan's page can record repayments without returning a result, so the sheet
    // reloads each time it is left.
    auto t = pousser(QStringLiteral("CreditDetail"), std::move(cible), QStringLiteral("Crédit"), false);
    co_await std::move(t);
}

namespace {

// The fine dialog: one choice per fine, then paid now or later.
struct ChoixSanction
{
    // The dialog owns the two members below, so they must be read before it is deleted.
    ui::DialogueSaisie *dialogue = nullptr;
    // Each button's id is its position in the list given to dialogueSanction; checkedId() is -1
    // while none is chosen.
    QButtonGroup *sanctions = nullptr;
    QRadioButton *maintenant = nullptr;
};

// Builds the dialog and hands back what the caller has to read; showing it and deleting it are
// left to the caller.
ChoixSanction dialogueSanction(QWidget *parent, const QList<Sanction> &liste)
{
    ChoixSanction c;
    c.dialogue =
        new ui::DialogueSaisie(parent, QStringLiteral("Appliquer une sanction"), QString(), QStringLiteral("Valider"));
    c.dialogue->setObjectName(QStringLiteral("dialogueSanction"));
    c.dialogue->setMinimumWidth(420);
    auto *zone = new QScrollArea(c.dialogue);
    zone->setWidgetResizable(true);
    zone->setFrameShape(QFrame::NoFrame);
    auto *interieur = new QWidget(zone);
    auto *v = new QVBoxLayout(interieur);
    v->setContentsMargins(0, 0, 0, 0);
    c.sanctions = new QButtonGroup(c.dialogue);
    for (int i = 0; i < liste.size(); ++i) {
        const Sanction &s = liste[i];
        auto *r = new QRadioButton(s.nom, interieur);
        r->setObjectName(QStringLiteral("sanction_") + s.code);
        // The id ties the choice to the list: appliquerSanction uses it directly as an index, so
        // both must work on the same list in the same order.
        c.sanctions->addButton(r, i);
        v->addWidget(r);
        auto *sous = new QLabel(fiche_membre::sousTitreSanction(s), interieur);
        sous->setContentsMargins(26, 0, 0, 6);
        ui::teinter(sous, theme::gris());
        v->addWidget(sous);
    }
    zone->setWidget(interieur);
    // Grows with its content up to 360, then scrolls. Content of 200 gives 204 and shows in full;
    // content of 900 gives 360.
    zone->setMinimumHeight(qMin(360, interieur->sizeHint().height() + 4));
    c.dialogue->corps()->addWidget(zone);
    auto *sep = new QFrame(c.dialogue);
    sep->setFrameShape(QFrame::HLine);
    c.dialogue->corps()->addWidget(sep);
    // A group of its own, so that choosing when to pay does not uncheck the fine chosen above.
    auto *quand = new QButtonGroup(c.dialogue);
    c.maintenant = new QRadioButton(QStringLiteral("Payée maintenant"), c.dialogue);
    c.maintenant->setObjectName(QStringLiteral("payeeMaintenant"));
    auto *plusTard = new QRadioButton(QStringLiteral("À payer plus tard"), c.dialogue);
    plusTard->setObjectName(QStringLiteral("payerPlusTard"));
    quand->addButton(c.maintenant);
    quand->addButton(plusTard);
    // One of the two is checked from the start, so the caller can read this button alone:
    // unchecked means later.
    c.maintenant->setChecked(true);
    c.dialogue->corps()->addWidget(c.maintenant);
    c.dialogue->corps()->addWidget(plusTard);
    return c;
}

} // namespace

// Waits for the dialog and returns its result code. It does not delete the dialog: callers first
// read its fields, then call deleteLater. m_occupee is free again when the caller goes on, so an
// action that continues with a write sets it once more.
QCoro::Task<int> FicheMembre::dialogue(QDialog *d)
{
    // One action at a time: a second click while a dialog is open does nothing.
    QPointer<FicheMembre> garde(this);
    m_occupee = true;
    auto attente = ui::attendre(d);
    const int r = co_await std::move(attente);
    if (garde)
        m_occupee = false;
    co_return r;
}

// Returns true when the rows are queued and the page is still visible, which is when callers go on
// to a receipt. False therefore does not prove that nothing was written: the page may have been
// hidden or closed after the rows were queued.
QCoro::Task<bool> FicheMembre::mettreEnFile(Json lignes)
{
    QPointer<FicheMembre> garde(this);
    m_occupee = true;
    // All the rows of an action in one operation: queued together or not at all.
    const Json operation = operations::mouvements(orgId(), std::move(lignes));
    // Holds its own copy of the operation, so it needs nothing of the page while it runs.
    std::function<QCoro::Task<>()> envoi = [operation]() { return Local::empiler(operation); };
    auto t = agir(std::move(envoi));
    const bool fait = co_await std::move(t);
    if (!garde)
        co_return false;
    if (!fait) {
        // Freed on failure too, otherwise the sheet would refuse further actions until it is
        // reopened. No reload is needed, since nothing has changed.
        m_occupee = false;
        co_return false;
    }
    m_occupee = false;
    recharger();
    co_return isVisible();
}

// Asks which fine and when it is paid, checks the ceiling, then queues one row. Paid now, it ends
// with a receipt; paid later, with a message.
QCoro::Task<> FicheMembre::appliquerSanction()
{
    if (!m_vue.trouve || m_occupee || !equipe::verifierDroit(this, org(), QStringLiteral("epargne")))
        co_return;
    const QList<Sanction> liste = regles::sanctionsDe(donnees().cfg(), json::texte(org(), "devise_reference"));
    // An organisation may have defined no fines. The user is told where to add them instead of
    // getting an empty dialog.
    if (liste.isEmpty()) {
        appli::msg(this, QStringLiteral("Aucune sanction définie. Ajoute-les dans « Réglages protégés »."));
        co_return;
    }
    QPointer<FicheMembre> garde(this);
    const ChoixSanction choix = dialogueSanction(this, liste);
    // dialogue() marks the page busy while the choice is open, so a second click cannot open
    // another dialog.
    auto attente = dialogue(choix.dialogue);
    const int r = co_await std::move(attente);
    if (!garde)
        co_return;
    const int index = choix.sanctions->checkedId();
    const bool maintenant = choix.maintenant->isChecked();
    choix.dialogue->deleteLater();
    // Accepting without having picked a fine gives index -1 and ends here, before liste is indexed
    // with it.
    if (r != QDialog::Accepted || index < 0 || !isVisible())
        co_return;
    const Sanction s = liste[index];
    // Checked after the dialog, because the amount and the currency are known once a fine is
    // chosen.
    if (!equipe::verifierLimites(this, org(), s.devise, s.montant))
        co_return;
    // Taken before the row is queued: mettreEnFile reloads the page, and m_vue would then no
    // longer hold the fines as they were before this one.
    const Json avant = m_vue.amendes;
    const Json membre = m_vue.membre;
    // The type carries the choice: "sanction" is a fine paid on the spot, "amende_due" one that
    // stays owed and is counted among the unpaid fines.
    const Json l = mouvement(
        maintenant ? QStringLiteral("sanction") : QStringLiteral("amende_due"), s.devise, s.montant, s.details());
    const fiche_membre::Decimales dec = fiche_membre::decimalesDe(tableDevises());
    Json lignes = Json::array();
    lignes.push_back(l);
    auto file = mettreEnFile(std::move(lignes));
    if (!co_await std::move(file))
        co_return;
    // No money changed hands, so there is no receipt to give.
    if (!maintenant) {
        appli::msg(this, fiche_membre::annonceDifferee(s));
        co_return;
    }
    const DocNuvra doc = recu::recu(fiche_membre::recuSanction(org(), membre, s, l, avant, dec));
    auto partage = recu::partagerDoc(this, doc, QStringLiteral("Sanction payée et enregistrée."));
    co_await std::move(partage);
}

// Settles all the fines shown, in all their currencies, as one payment. The map goes from currency
// to amount and is taken by value, since the card that held it may be redrawn during the dialog.
QCoro::Task<> FicheMembre::reglerAmendes(Json amendes)
{
    if (!m_vue.trouve || m_occupee || !equipe::verifierDroit(this, org(), QStringLiteral("epargne")))
        co_return;
    // Every currency is checked before anything is written: a ceiling
    // refused in one of them leaves all the fines as they are.
    for (auto it = amendes.begin(); it != amendes.end(); ++it)
        if (!equipe::verifierLimites(this, org(), qs(it.key()), json::commeNombre(it.value()).value_or(0)))
            co_return;
    const fiche_membre::Decimales dec = fiche_membre::decimalesDe(tableDevises());
    QPointer<FicheMembre> garde(this);
    auto *d = new ui::DialogueSaisie(this, QStringLiteral("Régler les amendes"),
        QStringLiteral("Le membre paie maintenant : ") + credits::montantsTexte(amendes, dec) + QStringLiteral("."),
        QStringLiteral("Encaisser"));
    d->setObjectName(QStringLiteral("dialogueReglement"));
    auto attente = dialogue(d);
    const int r = co_await std::move(attente);
    if (!garde)
        co_return;
    d->deleteLater();
    if (r != QDialog::Accepted || !isVisible())
        co_return;
    // Built after the confirmation, so the rows carry the user and the date of that moment and not
    // those of the click.
    const Json lignes =
        fiche_membre::lignesReglement(org(), m_membreId, amendes, Local::utilisateurActuel(), credits::aujourdhui());
    // There may be nothing left to record. This test also makes lignes.front() valid further down.
    if (lignes.empty())
        co_return;
    // Copied before the reload that mettreEnFile starts, so the receipt describes the member as it
    // was when the payment was made.
    const Json membre = m_vue.membre;
    // lignes is passed as a copy, because its first row is still needed for the receipt.
    auto file = mettreEnFile(lignes);
    if (!co_await std::move(file))
        co_return;
    const DocNuvra doc = recu::recu(fiche_membre::recuReglement(org(), membre, amendes, lignes.front(), dec));
    auto partage = recu::partagerDoc(this, doc, QStringLiteral("Amendes réglées."));
    co_await std::move(partage);
}

// Records the group's decision to drop the fines, with its reason. Unlike the two actions above it
// sends while the dialog is open, so it handles m_occupee itself instead of going through
// dialogue() and mettreEnFile.
QCoro::Task<> FicheMembre::annulerAmendes(Json amendes)
{
    if (!m_vue.trouve || m_occupee || !equipe::verifierDroit(this, org(), QStringLiteral("epargne")))
        co_return;
    const fiche_membre::Decimales dec = fiche_membre::decimalesDe(tableDevises());
    QPointer<FicheMembre> garde(this);
    auto *d = new ui::DialogueSaisie(this, QStringLiteral("Annuler les amendes"),
        QStringLiteral("Montant annulé : ") + credits::montantsTexte(amendes, dec)
            + QStringLiteral(".\nCette décision du groupe reste visible dans l'historique."),
        QStringLiteral("Annuler les amendes"), QStringLiteral("Retour"));
    d->setObjectName(QStringLiteral("dialogueAnnulation"));
    d->definirDanger(true);
    QLineEdit *motif = d->ajouterChamp(QStringLiteral("Motif (décision du groupe)"));
    motif->setObjectName(QStringLiteral("motif"));
    ui::bornerChamp(motif, "motif");
    // Stops the confirmation while the reason is not valid and gives the message to show.
    d->definirVerification([motif]() -> std::optional<QString> {
        if (!fiche_membre::motifValide(motif->text()))
            return QStringLiteral("Le motif est obligatoire.");
        return std::nullopt;
    });
    // Builds the rows anew at each call, so they hold the reason as it is typed at that moment. It
    // reads the field through a pointer and must be called while the dialog exists.
    const auto lignes = [this, amendes, motif]() {
        return fiche_membre::lignesAnnulation(
            org(), m_membreId, amendes, motif->text(), Local::utilisateurActuel(), credits::aujourdhui());
    };
    m_occupee = true;
    // Refused, the dialog stays open with the motive typed and why.
    auto geste = ui::tenirOuvert(
        d,
        [this, lignes]() {
            // All the rows of an action in one operation: queued together or not at all.
            const Json operation = operations::mouvements(orgId(), lignes());
            std::function<QCoro::Task<>()> envoi = [operation]() { return Local::empiler(operation); };
            return pages::refusDe(std::move(envoi));
        },
        [this, lignes]() { return isVisible() && !lignes().empty(); });
    // True when the rows were accepted; a cancelled dialog ends here with false, after the page
    // has been freed for other actions.
    const bool fait = co_await std::move(geste);
    if (!garde)
        co_return;
    m_occupee = false;
    if (!fait)
        co_return;
    recharger();
    appli::msg(this, QStringLiteral("Amendes annulées."));
}

namespace {

// The photo sheet: change (or add) and, with a photo, remove.
ui::FeuilleBas *feuillePhoto(QWidget *parent, bool avecPhoto)
{
    // Closes with 1 to change and 2 to remove. Neither equals 0, the code of a rejected dialog, so
    // changerPhoto can tell a dismissed sheet from a choice.
    auto *f = new ui::FeuilleBas(parent);
    f->setObjectName(QStringLiteral("feuillePhoto"));
    auto *changer = new QPushButton(ui::icone(QStringLiteral("add_a_photo"), theme::em(), 22),
        avecPhoto ? QStringLiteral("Changer la photo") : QStringLiteral("Ajouter une photo"), f);
    changer->setObjectName(QStringLiteral("photoChanger"));
    ui::definirPropriete(changer, "classe", QStringLiteral("texte"));
    QObject::connect(changer, &QPushButton::clicked, f, [f] { f->done(1); });
    f->contenu()->addWidget(changer);
    // Without a photo there is nothing to remove, and code 2 cannot be returned.
    if (avecPhoto) {
        auto *retirer = new QPushButton(
            ui::icone(QStringLiteral("delete"), theme::bord(), 22), QStringLiteral("Retirer la photo"), f);
        retirer->setObjectName(QStringLiteral("photoRetirer"));
        ui::definirPropriete(retirer, "classe", QStringLiteral("texte"));
        ui::definirPropriete(retirer, "danger", true);
        QObject::connect(retirer, &QPushButton::clicked, f, [f] { f->done(2); });
        f->contenu()->addWidget(retirer);
    }
    auto *note = new QLabel(QStringLiteral("Demande l'accord du membre. La photo apparaît seulement sur sa fiche."), f);
    note->setWordWrap(true);
    note->setFont(ui::police(0.85));
    ui::teinter(note, theme::gris());
    f->contenu()->addWidget(note);
    return f;
}

} // namespace

// Changes or removes the photo: the sheet gives the choice, the picker gives the picture if one is
// needed, then the change is sent. The avatar is updated after it succeeded, so a failed change
// leaves the old photo on screen.
QCoro::Task<> FicheMembre::changerPhoto()
{
    if (!m_vue.trouve || m_occupee || !equipe::verifierDroit(this, org(), QStringLiteral("membres")))
        co_return;
    QPointer<FicheMembre> garde(this);
    auto *f = feuillePhoto(this, !m_image.isNull());
    auto attente = dialogue(f);
    const int choix = co_await std::move(attente);
    if (!garde)
        co_return;
    f->deleteLater();
    // Other codes mean that the sheet was dismissed; a page hidden meanwhile stops here as well.
    if ((choix != 1 && choix != 2) || !isVisible())
        co_return;
    Json nouvelle; // null: removed
    if (choix == 1) {
        organisations::OptionsImage optionsFicheMembre;
        optionsFicheMembre.taille = 360;
        auto choisie = organisations::choisirImage(this, optionsFicheMembre);
        const std::optional<QString> texte = co_await std::move(choisie);
        // No text means that no picture was picked. It must end here: going on with nouvelle still
        // null would remove the present photo.
        if (!garde || !texte)
            co_return;
        nouvelle = u8(*texte);
    }
    m_occupee = true;
    // The ids are copied for the action below, so that it does not read the page while it runs.
    const QString idOrg = orgId();
    const QString membre = m_membreId;
    std::function<QCoro::Task<>()> changement = [idOrg, membre, nouvelle]() {
        return Local::changerPhoto(idOrg, membre, nouvelle);
    };
    auto t = agir(std::move(changement));
    const bool fait = co_await std::move(t);
    if (!garde)
        co_return;
    if (!fait) {
        m_occupee = false;
        co_return;
    }
    m_occupee = false;
    // Set before the photo is taken over: if the first read started by the constructor is still
    // pending, it then finds this flag and does not put the old photo back.
    m_photoLue = true;
    prendrePhoto(nouvelle);
}

// Makes the full sheet from the data already loaded and opens the sharing dialog. It writes
// nothing, so it neither reloads the page nor marks it busy.
QCoro::Task<> FicheMembre::partagerFiche()
{
    if (!m_vue.trouve)
        co_return;
    // Built before the wait, so the document stays the same even if the page reloads while it is
    // being shared. m_photo is empty when the member has no usable photo.
    const DocNuvra doc = fiche::ficheComplete(org(), donnees(), tableDevises(), m_membreId, m_photo);
    auto partage = recu::partagerDoc(this, doc);
    co_await std::move(partage);
}
