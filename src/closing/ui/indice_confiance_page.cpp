/*
 * Shows the confidence index of a group or of one of its members, and lets those allowed issue an
 * attestation of it. The base page reads the index under a key made from the organisation and the
 * member, then calls back with either the index or an error, and the widgets are built afresh from
 * that. Issuing runs as a chain of coroutines: a dialog gathers the choices, a request is settled
 * for them, then it is sent while a flag holds the button disabled. An empty member id means the
 * group throughout, and a request left without an answer is offered again with its choices.
 */
#include "closing/ui/indice_confiance_page.h"

#include "base/theme.h"
#include "closing/confiance.h"
#include "closing/ui/attestations_page.h"
#include "core/horsligne.h"
#include "engine/credits.h"
#include "pages/demande.h"
#include "pages/messages.h"
#include "platform/ui/colonnes.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/flux.h"
#include "platform/ui/style.h"
#include "platform/ui/texte.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The score as a ring: its track, its fill and the number at its centre.
class JaugeScore : public QWidget
{
public:
    // The fill is kept as a property from 0 to 1 and the text as a member, both fixed here. A
    // score of 130 would fill the ring completely and still read "130", since only the fill is
    // clamped.
    JaugeScore(double score, QWidget *parent) : QWidget(parent), m_score(score)
    {
        setObjectName(QStringLiteral("jauge"));
        setFixedSize(112, 112);
        setProperty("remplissage", std::clamp(score / 100.0, 0.0, 1.0));
        const double entier = std::round(score);
        // A whole score is written without decimals, through an integer: 80.0 gives "80", while
        // 72.5 stays "72.5". The same text goes to the painter, the property and the accessible
        // name.
        m_texte = entier == score ? QString::number(qint64(entier)) : QString::number(score);
        setProperty("texte", m_texte);
        setAccessibleName(QStringLiteral("Score ") + m_texte + QStringLiteral(" sur 100"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is 10 wide and centred on the outline, so it spills 5 pixels outwards; the inset
        // of 8 keeps it inside the 112-pixel square.
        const QRectF r = QRectF(rect()).adjusted(8, 8, -8, -8);
        QPen piste(theme::couleurBordure(), 10, Qt::SolidLine, Qt::RoundCap);
        p.setPen(piste);
        p.drawEllipse(r);
        const double f = property("remplissage").toDouble();
        const QColor c = confiance::couleurScore(m_score);
        // A score of 0 leaves the bare track.
        if (f > 0) {
            QPen plein(c, 10, Qt::SolidLine, Qt::RoundCap);
            p.setPen(plein);
            // Qt counts arcs in sixteenths of a degree, from three o'clock and anticlockwise.
            // Starting at 90 * 16 puts the beginning at the top, and the minus sign turns it
            // clockwise: a score of 75 sweeps -4320, three quarters of the ring.
            p.drawArc(r, 90 * 16, -int(f * 360 * 16));
        }
        p.setPen(c);
        p.setFont(ui::police(1.6, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, m_texte);
    }

private:
    double m_score;
    QString m_texte;
};

// A component's thin bar with rounded ends.
class BarreComposante : public QWidget
{
public:
    // The fill is a fraction of the width, expected between 0 and 1, as the painter multiplies the
    // width by it. It is exposed with the colour as properties, but painting reads the members, so
    // changing a property later does not alter the bar.
    BarreComposante(double remplissage, const QColor &couleur, QWidget *parent)
        : QWidget(parent), m_remplissage(remplissage), m_couleur(couleur)
    {
        setObjectName(QStringLiteral("barre"));
        setFixedHeight(8);
        setMinimumWidth(40);
        setProperty("remplissage", remplissage);
        setProperty("couleur", couleur);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::couleurBordure());
        p.drawRoundedRect(rect(), 4, 4);
        if (m_remplissage > 0) {
            p.setBrush(m_couleur);
            QRectF r = rect();
            // A fill narrower than 8 pixels could not hold two corners of radius 4, so any value
            // above 0 gets at least that: on a bar 200 wide, 0.02 would give 4 and is drawn as 8.
            r.setWidth(std::max(8.0, r.width() * m_remplissage));
            p.drawRoundedRect(r, 4, 4);
        }
    }

private:
    double m_remplissage;
    QColor m_couleur;
};

// The common frame of this page's cards. It always carries a QVBoxLayout, which callers rely on
// when they cast layout() to add a nested row. The name also serves as the style selector, so it
// must be a plain identifier; without a colour the default QColor is invalid and the card keeps
// its usual background.
ui::Carte *carteIndice(QWidget *parent, const QString &nom, const QColor &fond = {})
{
    auto *c = new ui::Carte(parent);
    c->setObjectName(nom);
    // Selecting by object name keeps the background on the card itself; a bare rule would spread
    // to the labels inside it.
    if (fond.isValid())
        c->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; }").arg(nom, fond.name()));
    auto *l = new QVBoxLayout(c);
    l->setContentsMargins(18, 14, 18, 14);
    l->setSpacing(6);
    return c;
}

// These texts are fixed here, not taken from the server's answer: the points, which add up to 100
// in each, have to follow the server's rules by hand.
const QString kExplicationMembre = QStringLiteral(
    "Remboursement des crédits 40 points, épargne régulière 25, présence 20, ancienneté 10, discipline 5. Le serveur "
    "Nuvra le calcule à partir du journal du groupe, qui ne peut pas être effacé. Un nouveau membre reçoit une note "
    "neutre là où il n'a pas encore d'historique.");
const QString kExplicationGroupe = QStringLiteral(
    "Portefeuille à risque à 30 jours 30 points, remboursements à temps 25, présence 20, ancienneté 15, fidélité des "
    "membres 10. Le serveur Nuvra le calcule à partir du journal du groupe, qui ne peut pas être effacé.");

// The score's ring beside its level, whose index it is and since when.
ui::Carte *carteScore(const Json &x, QWidget *parent)
{
    const double score = confiance::_n(json::champ(x, "score"));
    const QColor c = confiance::couleurScore(score);
    auto *k = carteIndice(parent, QStringLiteral("carteScore"));
    auto *rangee = new QHBoxLayout;
    rangee->setSpacing(18);
    rangee->addWidget(new JaugeScore(score, k), 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    auto *niveau = ui::texte(ui::Role::Entete, json::valeurTexte(x, "niveau"), k, theme::encreSurFond(c));
    niveau->setObjectName(QStringLiteral("niveau"));
    col->addWidget(niveau);
    col->addWidget(ui::texte(ui::Role::PetiteNote, QStringLiteral("sur 100"), k));
    // The answer itself says whom it is about, and that picks the object the name is read from:
    // "membre" for a member, "organisation" for anything else.
    const bool membre = json::texte(x, "sujet") == QLatin1String("membre");
    auto *nom =
        ui::texte(ui::Role::Titre, json::valeurTexte(json::champ(x, membre ? "membre" : "organisation"), "nom"), k);
    nom->setObjectName(QStringLiteral("nom"));
    col->addWidget(nom);
    // Without a start date in the answer the whole line is left out; with a date but no number of
    // months it ends in "0 mois" instead of a gap.
    if (json::trouver(x, "depuis")) {
        QString mois = json::valeurTexte(x, "anciennete_mois");
        if (mois.isEmpty())
            mois = QStringLiteral("0");
        auto *d = ui::texte(ui::Role::PetiteNote,
            QStringLiteral("Depuis le ") + credits::dateFr(json::champ(x, "depuis")) + QStringLiteral(" · ") + mois
                + QStringLiteral(" mois"),
            k);
        d->setObjectName(QStringLiteral("depuis"));
        col->addWidget(d);
    }
    // Takes up the height left over, so the texts stay at the top beside the ring.
    col->addStretch(1);
    rangee->addLayout(col, 1);
    static_cast<QVBoxLayout *>(k->layout())->addLayout(rangee);
    return k;
}

// One component: its title and "points / max" on a row, the bar, then the explanation. The points
// do not wrap and the title takes the remaining width, so a long title breaks over lines while the
// points stay whole.
ui::Carte *carteComposante(const Json &comp, QWidget *parent)
{
    auto *k = carteIndice(parent, QStringLiteral("composante"));
    auto *haut = new QHBoxLayout;
    auto *titre = ui::texte(ui::Role::Valeur, json::valeurTexte(comp, "titre"), k);
    titre->setObjectName(QStringLiteral("titreComposante"));
    haut->addWidget(titre, 1);
    auto *pts = ui::texte(ui::Role::Valeur,
        json::valeurTexte(comp, "points") + QStringLiteral(" / ") + json::valeurTexte(comp, "max"), k,
        theme::encreSurFond(theme::em()));
    pts->setObjectName(QStringLiteral("pointsComposante"));
    pts->setWordWrap(false);
    haut->addWidget(pts);
    static_cast<QVBoxLayout *>(k->layout())->addLayout(haut);
    k->layout()->addWidget(
        new BarreComposante(confiance::remplissageComposante(comp), confiance::couleurComposante(comp), k));
    k->layout()->addWidget(ui::texte(ui::Role::PetiteNote, json::valeurTexte(comp, "explication"), k));
    return k;
}

// The components: two columns on a wide window.
QWidget *grilleComposantes(const Json &composantes, QWidget *parent)
{
    auto *grille = new ui::Colonnes(900, parent, 12);
    QWidget *cols[2] = {new QWidget(grille), new QWidget(grille)};
    for (QWidget *col : cols) {
        auto *l = new QVBoxLayout(col);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(12);
    }
    int rang = 0;
    for (const Json &comp : composantes) {
        // Cards are dealt in turn to the two columns: of five components, the first, third and
        // fifth go left, the second and fourth right. The order of the answer therefore reads
        // across on a wide window.
        QWidget *col = cols[rang++ % 2];
        col->layout()->addWidget(carteComposante(comp, col));
    }
    for (QWidget *col : cols) {
        // The stretch comes after the last card, so the shorter column keeps its cards at the top
        // instead of spreading them out.
        static_cast<QVBoxLayout *>(col->layout())->addStretch(1);
        grille->ajouter(col);
    }
    return grille;
}

// One label per line returned by confiance::resume, in its order; if it returns none, the card
// holds just its title.
ui::Carte *carteEnResume(const Json &x, QWidget *parent)
{
    auto *k = carteIndice(parent, QStringLiteral("resume"));
    auto *titre = ui::texte(ui::Role::Fort, QStringLiteral("En résumé"), k, theme::encreSurFond(theme::em()));
    titre->setObjectName(QStringLiteral("titreResume"));
    k->layout()->addWidget(titre);
    for (const QString &l : confiance::resume(x)) {
        auto *e = ui::texte(ui::Role::Corps, l, k);
        e->setObjectName(QStringLiteral("ligneResume"));
        k->layout()->addWidget(e);
    }
    return k;
}

// The attestation's switch for showing the amounts, with what it means.
QHBoxLayout *rangeeMontants(QWidget *d)
{
    auto *rangee = new QHBoxLayout;
    auto *col = new QVBoxLayout;
    col->addWidget(ui::texte(ui::Role::Accent, QStringLiteral("Montrer les montants"), d));
    col->addWidget(ui::texte(
        ui::Role::PetiteNote, QStringLiteral("Épargne et crédits en argent. Sinon : seulement les notes."), d));
    rangee->addLayout(col, 1);
    auto *sw = new ui::Interrupteur(d);
    // dialogueEmission and emettre both find the switch by this name, without checking the result:
    // renaming it here alone would make them use a null pointer.
    sw->setObjectName(QStringLiteral("montants"));
    sw->setAccessibleName(QStringLiteral("Montrer les montants"));
    // Only a starting state: dialogueEmission sets the switch again from the choices it is given.
    sw->setChecked(true);
    rangee->addWidget(sw, 0, Qt::AlignVCenter);
    return rangee;
}

// The chips of the attestation's validity, one checked at a time; each
// button's id is its number of days.
QButtonGroup *pucesDurees(int jours, QWidget *puces, QWidget *d)
{
    // The chips are children of the container but the group belongs to the dialog, so the group
    // lives as long as the dialog whose answer is read from it.
    auto *flux = new ui::Flux(puces, 8);
    auto *groupe = new QButtonGroup(d);
    groupe->setExclusive(true);
    const QList<QPair<int, QString>> durees = {{30, QStringLiteral("30 jours")}, {90, QStringLiteral("90 jours")},
        {180, QStringLiteral("180 jours")}, {365, QStringLiteral("1 an")}};
    for (const auto &[n, libelle] : durees) {
        auto *p = new ui::Puce(libelle, ui::Puce::Choix, puces);
        p->setCheckable(true);
        // Exactly one chip is checked if jours is 30, 90, 180 or 365. For another number none is,
        // and the group's checkedId() is then -1, which emettre turns into 90.
        p->setChecked(n == jours);
        groupe->addButton(p, n);
        flux->addWidget(p);
    }
    return groupe;
}

} // namespace

namespace {

PageOrg::Options optionsIndice()
{
    PageOrg::Options o;
    // The server computes the index: a sync run does not change it, and
    // nothing of it goes through the queue.
    o.suivreSynchro = false;
    o.bandeauSync = false;
    o.largeurMax = ui::largeurLecture;
    return o;
}

// Describes the server call that the base page makes. The key separates one member's index from
// another's and from the group's; the group is asked for by sending a null p_membre rather than an
// empty text.
PageVueServeur::Lecture lectureIndice(const Json &org, const QString &idMembre)
{
    return PageVueServeur::Lecture{.cle = confiance::cleIndice(json::texte(org, "id"), idMembre),
        .procedure = QStringLiteral("indice_confiance"),
        .parametres =
            Json{{"p_org", org.value("id", Json())}, {"p_membre", idMembre.isEmpty() ? Json() : Json(u8(idMembre))}},
        .secondes = 25,
        // An answer that is not a map reads as an empty index.
        .forme = confiance::_m};
}

} // namespace

// The base is built first, so idMembre and nomMembre are still whole when the title and the call
// are made from them, and are moved into the members only afterwards. org is copied to the base,
// not moved, because lectureIndice reads it in the same argument list, whose order of evaluation
// is not fixed.
IndiceConfiancePage::IndiceConfiancePage(Json org, QString idMembre, QString nomMembre, QWidget *parent)
    : PageVueServeur(
        org, confiance::titreIndice(idMembre, nomMembre), lectureIndice(org, idMembre), optionsIndice(), parent),
      m_idMembre(std::move(idMembre)), m_nomMembre(std::move(nomMembre))
{
    setObjectName(QStringLiteral("IndiceConfiancePage"));
    if (confiance::peutAttester(this->org()))
        barre()->ajouterAction(
            ui::icone(QStringLiteral("verified"), Qt::white), QStringLiteral("Attestations émises"), [this]() {
                // Looked up at the click, not when the page is built: the page may not be in a
                // navigator, and then the action does nothing.
                if (navigateur())
                    navigateur()->empiler(new AttestationsPage(this->org()));
            });
}

void IndiceConfiancePage::reconstruire()
{
    // Its colours are taken when it is built, and a sync run never reads
    // it again: a new palette builds it again from the index held.
    redessinerVue();
}

// Opens the index of the member named in the organisation's own record; if that record has an
// empty membre_id, the page shows the group's index instead.
IndiceConfiancePage *IndiceConfiancePage::depuisRegistre(const Json &org)
{
    return new IndiceConfiancePage(org, json::texte(org, "membre_id"), json::texte(org, "nom_membre"));
}

QString IndiceConfiancePage::cle() const
{
    // Must stay the same key as the one lectureIndice gives the base page, so both go through
    // confiance::cleIndice with the organisation and the member.
    return confiance::cleIndice(orgId(), m_idMembre);
}

void IndiceConfiancePage::afficherNoteHorsLigne()
{
    auto *h = carteIndice(contenu(), QStringLiteral("horsLigne"), theme::couleurFondAttention());
    h->layout()->addWidget(ui::texte(ui::Role::Accent,
        QStringLiteral("Hors connexion : dernier indice connu. Tire vers le bas pour actualiser."), h));
    corps()->addWidget(h);
}

void IndiceConfiancePage::afficherEchecVue(const QString &erreur)
{
    // This view has no issuing button. Resetting both lets majBoutonEmettre return early if a
    // sending started from an earlier view ends while the failure is displayed.
    m_emettre = nullptr;
    m_noteAttente = nullptr;
    auto *w = new QWidget(contenu());
    w->setObjectName(QStringLiteral("echec"));
    auto *l = new QVBoxLayout(w);
    l->setAlignment(Qt::AlignHCenter);
    auto *icone = new QLabel(w);
    icone->setPixmap(ui::imageIcone(QStringLiteral("cloud_off"), theme::gris(), 48));
    icone->setAlignment(Qt::AlignCenter);
    l->addWidget(icone);
    auto *t = ui::texte(ui::Role::Corps,
        QStringLiteral("L'indice est calculé par le serveur : il faut une connexion Internet.\n") + erreur, w);
    t->setObjectName(QStringLiteral("texteEchec"));
    t->setAlignment(Qt::AlignCenter);
    l->addWidget(t);
    auto *r = new ui::BoutonPlein(QStringLiteral("Réessayer"), w);
    r->setObjectName(QStringLiteral("reessayer"));
    // Read again without downloading the organisation: its copy is not what failed.
    connect(r, &QPushButton::clicked, this, [this]() { relire(); });
    l->addWidget(r, 0, Qt::AlignHCenter);
    corps()->addSpacing(40);
    corps()->addWidget(w);
    corps()->addStretch(1);
}

// Builds the view from the index x alone, top to bottom. The explanation follows the "sujet" of
// the answer, while issuing goes by m_idMembre.
void IndiceConfiancePage::afficherVue(const DonneesOrg &, const Json &x)
{
    QWidget *c0 = contenu();
    corps()->addWidget(carteScore(x, c0));
    const Json composantes = json::liste(x, "composantes");
    if (!composantes.empty())
        corps()->addWidget(grilleComposantes(composantes, c0));
    corps()->addWidget(carteEnResume(x, c0));
    ajouterExplication(json::texte(x, "sujet") == QLatin1String("membre"));

    // Reset before the test, so that nothing refers to the widgets of an earlier view when the
    // right to attest is missing from this one.
    m_emettre = nullptr;
    m_noteAttente = nullptr;
    if (confiance::peutAttester(org())) {
        m_emettre = new ui::BoutonPlein(QStringLiteral("Émettre une attestation vérifiable"), c0);
        m_emettre->setObjectName(QStringLiteral("emettre"));
        m_emettre->setIcon(ui::icone(QStringLiteral("qr_code_2"), theme::texte()));
        connect(m_emettre, &QPushButton::clicked, this, [this]() { emettre(); });
        corps()->addWidget(m_emettre, 0, Qt::AlignLeft);
        m_noteAttente = ui::texte(ui::Role::Note, QString(), c0);
        m_noteAttente->setObjectName(QStringLiteral("attestationEnAttente"));
        corps()->addWidget(m_noteAttente);
        // Needed for a new button too: the view may be rebuilt during a sending or offline, and
        // the button must then start disabled. It also shows or hides the pending note, which is
        // created empty.
        majBoutonEmettre();
    }
    auto *note = ui::texte(ui::Role::PetiteNote,
        QStringLiteral("L'attestation se vérifie sur ") + confiance::adresseVerificationCourte()
            + QStringLiteral(", sans compte. Utile pour une IMF, une COOPEC, une banque ou un bailleur."),
        c0);
    note->setObjectName(QStringLiteral("noteVerification"));
    corps()->addWidget(note);
    corps()->addStretch(1);
}

// How it is computed: folded until asked.
void IndiceConfiancePage::ajouterExplication(bool membre)
{
    QWidget *c0 = contenu();
    auto *b = new QToolButton(c0);
    b->setObjectName(QStringLiteral("commentCalcule"));
    b->setText(QStringLiteral("Comment cet indice est calculé"));
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setArrowType(Qt::RightArrow);
    b->setAutoRaise(true);
    auto *corpsExplication = ui::texte(ui::Role::PetiteNote, membre ? kExplicationMembre : kExplicationGroupe, c0);
    corpsExplication->setObjectName(QStringLiteral("explication"));
    // Hidden explicitly, so showing the page does not reveal it; only the toggle does.
    corpsExplication->setVisible(false);
    // The label is the context of the connection, so Qt drops it with the label and the lambda
    // cannot run on a deleted one.
    connect(b, &QToolButton::toggled, corpsExplication, [b, corpsExplication](bool ouvert) {
        corpsExplication->setVisible(ouvert);
        b->setArrowType(ouvert ? Qt::DownArrow : Qt::RightArrow);
    });
    corps()->addWidget(b);
    corps()->addWidget(corpsExplication);
    corpsExplication->setProperty("masque", true);
}

// Brings the button and the pending note in line with the current state; call it after each change
// of m_emission. The button works only when nothing is being sent and the page is online, and it
// reads "Émission…" during a sending.
void IndiceConfiancePage::majBoutonEmettre()
{
    if (!m_emettre)
        return;
    m_emettre->setEnabled(!m_emission && !horsLigne());
    m_emettre->setText(m_emission ? QStringLiteral("Émission…") : QStringLiteral("Émettre une attestation vérifiable"));
    if (!m_noteAttente)
        return;
    // While a request is on its way no pending one is looked up, so the note is hidden and does
    // not announce as unanswered what is still being sent.
    const std::optional<requetes::Demande> attente = m_emission ? std::nullopt : enAttente();
    m_noteAttente->setVisible(attente.has_value());
    if (attente)
        m_noteAttente->setText(confiance::noteEnAttente(attente->le, confiance::depuisChoix(attente->choix)));
}

// Looks up the unanswered request for this organisation and this member, under the same kind and
// scope that emettre uses to prepare one. If the two differed, a lost request would not be found
// again.
std::optional<requetes::Demande> IndiceConfiancePage::enAttente() const
{
    return requetes::enAttente(confiance::kEmission, confiance::porteeEmission(orgId(), m_idMembre));
}

// Builds the dialog without running it and returns the controls that emettre reads afterwards.
// They all belong to the dialog, so the pointers are good only until it is deleted. The consent
// box is null for a group, and an invalid enAttente means there is no request to take up again.
IndiceConfiancePage::ChoixEmission IndiceConfiancePage::dialogueEmission(
    bool membre, const confiance::ChoixAttestation &choix, const QDateTime &enAttente)
{
    auto *d = new ui::DialogueSaisie(this, QStringLiteral("Émettre une attestation"),
        membre
            ? QStringLiteral("L'attestation montre l'indice de ")
                + (m_nomMembre.isEmpty() ? QStringLiteral("ce membre") : m_nomMembre)
                + QStringLiteral(" et ses détails. Toute personne qui a le code pourra la vérifier.")
            : QStringLiteral("L'attestation montre l'indice du groupe, sans aucun nom de membre. Toute personne qui a "
                             "le code pourra la vérifier."),
        QStringLiteral("Émettre"));
    d->setObjectName(QStringLiteral("DialogueEmission"));
    // The lost request's choices are those shown: accepted as they are, it
    // is sent again with its key.
    if (enAttente.isValid())
        d->corps()->addWidget(ui::texte(ui::Role::Note,
            QStringLiteral("Demande sans réponse ") + requetes::quand(enAttente)
                + QStringLiteral(" : ses choix sont repris (") + confiance::libelleDuree(choix.jours)
                + QStringLiteral(")."),
            d));
    QCheckBox *accord = nullptr;
    if (membre) {
        accord = new QCheckBox(QStringLiteral("Le membre a donné son accord"), d);
        accord->setObjectName(QStringLiteral("accord"));
        // The consent is said again at each sending, a lost one's too.
        d->corps()->addWidget(accord);
        // toggled is emitted only on a change, so the button has to be disabled by hand at first;
        // from then on it follows the box both ways.
        d->boutonAction()->setEnabled(false);
        connect(accord, &QCheckBox::toggled, d->boutonAction(), &QPushButton::setEnabled);
    }
    d->corps()->addLayout(rangeeMontants(d));
    // Replaces the row's default with the given choice, so a pending request made without amounts
    // opens with the switch off.
    d->findChild<ui::Interrupteur *>(QStringLiteral("montants"))->setChecked(choix.montants);
    d->corps()->addWidget(ui::texte(ui::Role::Accent, QStringLiteral("Valable pendant"), d));
    auto *puces = new QWidget(d);
    QButtonGroup *groupe = pucesDurees(choix.jours, puces, d);
    d->corps()->addWidget(puces);
    return {d, accord, groupe};
}

// Goes from the dialog to the sending. Each wait may outlast the page, so the guard is tested
// after each one before any member is touched.
QCoro::Task<> IndiceConfiancePage::emettre()
{
    QPointer<IndiceConfiancePage> garde(this);
    const bool membre = !m_idMembre.isEmpty();
    const std::optional<requetes::Demande> attente = enAttente();
    // A pending request supplies the starting choices: one lost at 180 days opens the dialog on
    // "180 jours". Otherwise the defaults of ChoixAttestation apply.
    confiance::ChoixAttestation choix =
        attente ? confiance::depuisChoix(attente->choix) : confiance::ChoixAttestation{};

    const ChoixEmission dialogue = dialogueEmission(membre, choix, attente ? attente->le : QDateTime());
    ui::DialogueSaisie *d = dialogue.dialogue;
    const int r = co_await ui::attendre(d);
    // The dialog is a child of the page: if the page is gone, so is the dialog, and d must not be
    // touched, not even to delete it.
    if (!garde)
        co_return;
    if (r != QDialog::Accepted) {
        d->deleteLater();
        co_return;
    }
    // checkedId() is -1 when no chip is checked, and the validity then falls back to 90 days.
    choix.jours = dialogue.durees->checkedId() > 0 ? dialogue.durees->checkedId() : 90;
    choix.montants = d->findChild<ui::Interrupteur *>(QStringLiteral("montants"))->isChecked();
    // Always taken from the box, never from the pending request, so an earlier consent is not
    // carried over; for a group it is false.
    choix.consentement = dialogue.accord && dialogue.accord->isChecked();
    d->deleteLater();
    // The disabled button already requires consent for a member; this holds the rule even if the
    // dialog is accepted some other way.
    if (membre && !choix.consentement)
        co_return;

    Json parametres =
        confiance::parametresEmission(orgId(), m_idMembre, choix.jours, choix.montants, choix.consentement);
    // Settles which request to send for these parameters and choices. The parameters are passed
    // whole here and moved only into envoyer, and the lambda words the question about a pending
    // request from that request's own date and choices. An empty result ends the issuing with
    // nothing sent.
    auto choisie = pages::demandePour(this, confiance::kEmission, confiance::porteeEmission(orgId(), m_idMembre),
        parametres, confiance::versChoix(choix),
        {QStringLiteral("Attestation sans réponse"), [](const requetes::Demande &attente) {
             return confiance::questionAutreEmission(attente.le, confiance::depuisChoix(attente.choix));
         }});
    const std::optional<requetes::Demande> demande = co_await std::move(choisie);
    if (!garde || !demande)
        co_return;
    auto envoi = envoyer(*demande, std::move(parametres));
    co_await std::move(envoi);
}

// Takes its arguments by value: a coroutine keeps them in its own frame, so they last through the
// waits whatever becomes of the caller's.
QCoro::Task<> IndiceConfiancePage::envoyer(requetes::Demande demande, Json parametres)
{
    QPointer<IndiceConfiancePage> garde(this);
    // The flag is set before the refresh, which reads it, and before the call, so the button is
    // already disabled while the answer is awaited.
    m_emission = true;
    majBoutonEmettre();
    std::exception_ptr echec;
    try {
        auto appel = requetes::appeler(std::move(demande), std::move(parametres), 25);
        const Json a = confiance::_m(co_await std::move(appel));
        // The page may have been closed during the call; the attestation is then not displayed, as
        // there is no page left to show it on.
        if (!garde)
            co_return;
        auto montre = confiance::montrerAttestation(this, a);
        // The flag stays set until this ends, so the button cannot start another attestation in
        // the meantime.
        co_await std::move(montre);
    } catch (...) {
        // The button must come back whatever happened, so the sentence is
        // shown below, after the flag is cleared.
        echec = std::current_exception();
    }
    // The test inside the try is skipped when the call throws, so the page is checked again here
    // before the message and the members are used.
    if (!garde)
        co_return;
    // A lost answer is not said "non émise": it shows as pending under the
    // button.
    if (echec)
        appli::msg(this,
            requetes::issueInconnue(echec)
                ? horsligne::lisible(echec)
                : horsligne::echecAppel(
                    QStringLiteral("Attestation non émise : %1. Il faut une connexion Internet."), echec));
    // Cleared before the refresh, which would otherwise leave the button disabled on "Émission…".
    // The refresh then looks for a pending request again.
    m_emission = false;
    majBoutonEmettre();
}
