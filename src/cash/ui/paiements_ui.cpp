/*
 * Lets a person choose the box a payment goes through, collects the details and proof of a mobile
 * money or bank transaction, and shows a stored proof again. SelecteurPaiement draws one chip per
 * box and, when the chosen channel is external, puts a ChampsTransaction under them. Both
 * constructors take the caller's InfoPaiement by non-const reference and edit it through m_p,
 * calling m_auChangement so that the owner can react. A photo arrives by the file picker or by a
 * drop, and both ways end in photoDepuis(). The viewer is separate: voirPreuve() looks a proof up
 * by its payment group and opens dialoguePreuve() on it.
 */
#include "cash/ui/paiements_ui.h"

#include "cash/caisse.h"
#include "base/theme.h"
#include "core/horsligne.h"
#include "engine/credits.h"
#include "platform/images_texte.h"
#include "platform/ui/texte.h"
#include "pages/messages.h"
#include "platform/ui/bureau.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/flux.h"
#include "platform/ui/style.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShowEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <qcoro/qcorofuture.h>

namespace {

bool estBanque(const InfoPaiement &p)
{
    return p.canal == u"banque";
}

// The one local file of a drop, or the empty text.
QString fichierDe(const QMimeData *m)
{
    // Two files dropped together, a web link or no data at all give the empty text, which both
    // drag handlers take as nothing to accept.
    if (!m || !m->hasUrls() || m->urls().size() != 1 || !m->urls().first().isLocalFile())
        return {};
    return m->urls().first().toLocalFile();
}

// The size, quality and weight limits are the same for all proofs; only the camera's wording
// depends on the channel.
organisations::OptionsImage optionsPreuve(bool banque)
{
    organisations::OptionsImage o;
    o.taille = paiements::OptionsPreuve::taille;
    o.qualite = paiements::OptionsPreuve::qualite;
    o.limite = paiements::OptionsPreuve::limite;
    o.camera = banque ? QStringLiteral("Photographier le bordereau") : QStringLiteral("Photographier le reçu");
    return o;
}

// 52 × 52, cropped to fill, rounded corners.
QPixmap vignette(const QString &base64)
{
    const QImage image = organisations::imageAffichee(Json(u8(base64)));
    QPixmap p = ui::toile(52, 52);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QPainterPath coins;
    coins.addRoundedRect(QRectF(0, 0, 52, 52), 8, 8);
    g.setClipPath(coins);
    // A picture that cannot be read still gets a plain beige tile with the same rounded corners,
    // so the row keeps its shape.
    if (image.isNull()) {
        g.fillPath(coins, theme::beige());
        return p;
    }
    // Scaled in device pixels to stay sharp, then brought back to logical units for drawing. At a
    // ratio of 2, a 200 × 100 picture becomes 208 × 104 pixels, or 104 × 52 logical; it is drawn
    // from x = (52 − 104) / 2 = −26, and the clip cuts 26 off each side.
    const QImage ajuste =
        image.scaled(QSize(52, 52) * p.devicePixelRatio(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QSizeF logique = QSizeF(ajuste.size()) / p.devicePixelRatio();
    g.drawImage(QRectF(QPointF((52 - logique.width()) / 2.0, (52 - logique.height()) / 2.0), logique), ajuste);
    return p;
}

// A picture that fits its view at first, zoomed by the wheel or + and −,
// moved by dragging.
class VuePhoto : public QGraphicsView
{
public:
    explicit VuePhoto(const QImage &image, QWidget *parent) : QGraphicsView(parent)
    {
        // A view does not take ownership of its scene, so the parent given here is what frees it.
        setScene(new QGraphicsScene(this));
        scene()->addPixmap(QPixmap::fromImage(image));
        setDragMode(QGraphicsView::ScrollHandDrag);
        // Moved by dragging, not by bars: the whole picture fits the window
        // until the user zooms.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Zooming with the wheel keeps the point under the cursor in place, so the user can aim at
        // a detail such as a printed reference.
        setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
        setMinimumHeight(220);
        setObjectName(QStringLiteral("photoPreuve"));
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        QGraphicsView::showEvent(e);
        // Fitted on showing, because the view does not have its laid-out size yet when it is
        // constructed.
        if (!m_zoome)
            fitInView(scene()->itemsBoundingRect(), Qt::KeepAspectRatio);
    }
    void resizeEvent(QResizeEvent *e) override
    {
        QGraphicsView::resizeEvent(e);
        // The picture follows the window until the first zoom. After that a resize leaves the
        // scale alone, otherwise it would throw away what the user had zoomed in on.
        if (!m_zoome)
            fitInView(scene()->itemsBoundingRect(), Qt::KeepAspectRatio);
    }
    void wheelEvent(QWheelEvent *e) override
    {
        // 1.25 and 0.8 are inverses (1.25 × 0.8 = 1), so one step in and one step out return to
        // the same size. The base handler is not called, so the wheel does not scroll the picture
        // as well.
        const double f = e->angleDelta().y() > 0 ? 1.25 : 0.8;
        m_zoome = true;
        scale(f, f);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Plus || e->key() == Qt::Key_Minus) {
            const double f = e->key() == Qt::Key_Plus ? 1.25 : 0.8;
            m_zoome = true;
            scale(f, f);
            return;
        }
        // Other keys keep their usual behaviour, such as scrolling with the arrows.
        QGraphicsView::keyPressEvent(e);
    }

private:
    // Set by the first zoom and not cleared again: from then on the automatic fit is off for as
    // long as the view lives.
    bool m_zoome = false;
};

} // namespace

// --- ChampsTransaction ------------------------------------------------------------------

ChampsTransaction::ChampsTransaction(InfoPaiement &paiement, std::function<void()> auChangement, QWidget *parent)
    : QWidget(parent), m_p(paiement), m_auChangement(std::move(auChangement))
{
    setObjectName(QStringLiteral("champsTransaction"));
    setAcceptDrops(true);
    // The channel is read once and fixes the labels for the life of the widget. Another box means
    // a new ChampsTransaction, which SelecteurPaiement::dessiner() creates.
    const bool banque = estBanque(m_p);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 4, 0, 0);
    l->setSpacing(6);

    ajouterReferences(banque, l);
    ajouterRangeePhoto(l);
    ajouterMessage(banque, l);
    const QString note =
        QStringLiteral("Vérifie la transaction sur le téléphone ou le relevé AVANT de valider. Une même référence "
                       "ne peut servir qu'une fois")
        + (banque ? QStringLiteral(" ; sans preuve, le serveur refuse l'opération bancaire.") : QStringLiteral("."));
    auto *pied = ui::texte(ui::Role::PetiteNote, note, this);
    pied->setObjectName(QStringLiteral("notePaiement"));
    l->addWidget(pied);
    // Comes last because it fills in the legend, the photo button and the thumbnail, which the
    // calls above create without text or picture.
    actualiser();
}

void ChampsTransaction::ajouterReferences(bool banque, QVBoxLayout *l)
{
    m_ref = ui::ajouterChampEtiquete(l,
        banque ? QStringLiteral("N° du bordereau ou du virement (ID de la transaction) *")
               : QStringLiteral("N° (ID) de la transaction Mobile Money *"),
        this);
    m_ref->setObjectName(QStringLiteral("ref"));
    ui::bornerChamp(m_ref, bornes_textes::kBorneNom);
    ui::majusculesEnSaisie(m_ref);
    // Filled before the signal is connected, so showing an existing reference does not count as a
    // change. The payer and message fields follow the same order.
    m_ref->setText(m_p.reference);
    connect(m_ref, &QLineEdit::textChanged, this, [this](const QString &t) {
        // Kept in capitals as shown, whatever step of the typing this is.
        m_p.reference = t.toUpper();
        if (m_auChangement)
            m_auChangement();
    });

    m_tel = ui::ajouterChampEtiquete(l,
        banque ? QStringLiteral("Compte ou nom du titulaire (facultatif)")
               : QStringLiteral("Numéro qui a payé ou reçu (facultatif)"),
        this);
    m_tel->setObjectName(QStringLiteral("tel"));
    ui::bornerChamp(m_tel, bornes_textes::kBorneNom);
    // Only for a mobile payer, who is a number; the bank field also takes a holder's name.
    if (!banque)
        m_tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_tel->setText(m_p.telephonePayeur);
    // Stored without calling m_auChangement: this field is optional, and the owner finds its value
    // in the payment when it needs it.
    connect(m_tel, &QLineEdit::textChanged, this, [this](const QString &t) { m_p.telephonePayeur = t; });
}

void ChampsTransaction::ajouterRangeePhoto(QVBoxLayout *l)
{
    m_legende = ui::texte(ui::Role::Legende, QString(), this, theme::texte());
    m_legende->setObjectName(QStringLiteral("legendePreuve"));
    l->addWidget(m_legende);

    auto *rangee = new QHBoxLayout();
    rangee->setSpacing(8);
    m_vignette = new QLabel(this);
    m_vignette->setObjectName(QStringLiteral("vignettePreuve"));
    m_vignette->setFixedSize(52, 52);
    m_photo = new ui::BoutonTexte(QString(), this, QStringLiteral("photo_camera"));
    m_photo->setObjectName(QStringLiteral("photoPreuve"));
    connect(m_photo, &QPushButton::clicked, this, [this]() { photo(); });
    m_retirer = new QToolButton(this);
    m_retirer->setObjectName(QStringLiteral("retirerPhoto"));
    m_retirer->setIcon(ui::icone(QStringLiteral("close"), theme::bord(), 18));
    m_retirer->setToolTip(QStringLiteral("Retirer la photo"));
    m_retirer->setAccessibleName(QStringLiteral("Retirer la photo"));
    // Removes the photo alone. A pasted message stays, and change() redraws the legend according
    // to the proof that is left.
    connect(m_retirer, &QToolButton::clicked, this, [this]() {
        m_p.image.reset();
        change();
    });
    rangee->addWidget(m_vignette);
    rangee->addWidget(m_photo);
    rangee->addWidget(m_retirer);
    rangee->addStretch(1);
    l->addLayout(rangee);
}

void ChampsTransaction::ajouterMessage(bool banque, QVBoxLayout *l)
{
    m_sms = new QPlainTextEdit(this);
    m_sms->setObjectName(QStringLiteral("sms"));
    // Tab moves on to the next field instead of typing a tab character, so the form can be crossed
    // with the keyboard.
    m_sms->setTabChangesFocus(true);
    const QString indice = banque ? QStringLiteral("et/ou colle le message de la banque (SMS, e-mail)")
                                  : QStringLiteral("et/ou colle le SMS de confirmation");
    m_sms->setPlaceholderText(indice);
    m_sms->setAccessibleName(indice);
    ui::bornerChamp(m_sms, "message");
    // Between three and four lines high, plus 14 pixels: with a line spacing of 20, from 74 to 94.
    const int ligne = m_sms->fontMetrics().lineSpacing();
    // Room for a pasted message's first lines, and for its hint.
    m_sms->setMinimumHeight(3 * ligne + 14);
    m_sms->setMaximumHeight(4 * ligne + 14);
    m_sms->setPlainText(m_p.message);
    connect(m_sms, &QPlainTextEdit::textChanged, this, [this]() {
        const QString t = m_sms->toPlainText();
        m_p.message = t;
        // A reference found in the message fills the field only while that is blank, so one typed
        // by hand is not overwritten. If the user clears it, the next edit of the message can fill
        // it again.
        if (m_ref->text().trimmed().isEmpty())
            if (const std::optional<QString> r = paiements::extraireReference(t)) {
                // With the field's signals blocked its own handler does not run, so m_p.reference
                // has to be set here by hand, and the owner is told once, by change(), rather than
                // twice.
                const QSignalBlocker bloque(m_ref);
                m_ref->setText(*r);
                m_p.reference = *r;
            }
        change();
    });
    l->addWidget(m_sms);
}

void ChampsTransaction::actualiser()
{
    const bool banque = estBanque(m_p);
    m_legende->setText(banque ? QStringLiteral("Preuve de l'opération (obligatoire)")
                              : QStringLiteral("Preuve (facultative, conseillée)"));
    // The legend takes the warning colour only where a proof is compulsory and still absent, that
    // is for a bank payment; elsewhere it keeps the text colour.
    ui::teinter(m_legende, banque && !m_p.aPreuve() ? theme::bord() : theme::texte());
    const bool avecPhoto = m_p.image.has_value();
    m_photo->setText(avecPhoto ? QStringLiteral("Changer la photo")
            : banque           ? QStringLiteral("Photo du bordereau")
                               : QStringLiteral("Photo ou capture du SMS"));
    m_vignette->setVisible(avecPhoto);
    m_retirer->setVisible(avecPhoto);
    if (avecPhoto)
        m_vignette->setPixmap(vignette(*m_p.image));
}

// The common end of a change to the photo or the message. The display is brought up to date before
// the owner is called, and the callback may be empty.
void ChampsTransaction::change()
{
    actualiser();
    if (m_auChangement)
        m_auChangement();
}

QCoro::Task<> ChampsTransaction::photo()
{
    QPointer<ChampsTransaction> garde(this);
    auto choix = ui::bureau().cheminOuverture(
        this, QStringLiteral("Choisir une image"), QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"));
    const QString chemin = co_await std::move(choix);
    // An empty path means that no file was chosen, and the photo already there is kept.
    if (!garde || chemin.isEmpty())
        co_return;
    auto t = photoDepuis(chemin);
    co_await std::move(t);
}

QCoro::Task<> ChampsTransaction::photoDepuis(QString chemin)
{
    // The picture is prepared in the background. If the person picks another box meanwhile,
    // SelecteurPaiement replaces this widget, and the result is dropped once the widget is gone.
    QPointer<ChampsTransaction> garde(this);
    auto preparation = organisations::imageDuFichierEnFond(chemin, optionsPreuve(estBanque(m_p)));
    const organisations::ImagePreparee r = co_await std::move(preparation);
    if (!garde)
        co_return;
    // m_p.image is written only after acceptance, so a refused file says why and leaves the
    // earlier photo in place.
    if (r.issue != organisations::IssueImage::Acceptee) {
        appli::msg(this, organisations::messageImage(r.issue));
        co_return;
    }
    m_p.image = r.texte;
    change();
}

void ChampsTransaction::dragEnterEvent(QDragEnterEvent *e)
{
    if (!fichierDe(e->mimeData()).isEmpty())
        e->acceptProposedAction();
}

void ChampsTransaction::dropEvent(QDropEvent *e)
{
    const QString chemin = fichierDe(e->mimeData());
    if (chemin.isEmpty())
        return;
    e->acceptProposedAction();
    // Not awaited, since an event handler cannot wait: a QCoro task starts at once and carries on
    // after the returned object is dropped. The path is passed by value and so outlives this call.
    photoDepuis(chemin);
}

// --- SelecteurPaiement ------------------------------------------------------------------

SelecteurPaiement::SelecteurPaiement(
    Json listeCaisses, InfoPaiement &paiement, bool sortie, std::function<void()> auChangement, QWidget *parent)
    : QWidget(parent), m_caisses(listeCaisses.is_array() ? std::move(listeCaisses) : Json::array()), m_p(paiement),
      m_sortie(sortie), m_auChangement(std::move(auChangement))
{
    // A list that is not an array has become an empty one, so dessiner() can loop over it and
    // falls back on the cash note. The choice made below does not call m_auChangement: the owner
    // reads it from the payment once the constructor returns.
    setObjectName(QStringLiteral("selecteurPaiement"));
    // The box the money goes through unless the person chooses another,
    // shown chosen from the start: the one the movement will carry.
    if (!m_p.caisseId)
        m_p.caisseId = caisse::premierePhysique(m_caisses);
    m_colonne = new QVBoxLayout(this);
    m_colonne->setContentsMargins(0, 0, 0, 0);
    m_colonne->setSpacing(6);
    dessiner();
}

void SelecteurPaiement::dessiner()
{
    // choisir() calls this from the click of a chip that sits in this very column. The clearing is
    // therefore the deferred kind: deleting at once would destroy the button still emitting its
    // signal, along with the box its handler holds.
    ui::viderPlusTard(m_colonne);
    // These point to widgets of the previous drawing and must be forgotten before the early return
    // below as well as before the rebuild.
    m_puces.clear();
    m_champs = nullptr;
    bool distant = false;
    for (const Json &c : m_caisses) {
        const QString t = json::valeurTexte(c, "type");
        distant = distant || t == u"mobile_money" || t == u"banque";
    }
    // Without a mobile money or bank box there is nothing to choose: two cash boxes, for example,
    // show this note and no chips, and the payment keeps the box already set.
    if (!distant) {
        auto *note = ui::texte(ui::Role::PetiteNote,
            QStringLiteral("Payé en espèces. Pour Mobile Money ou banque : ajoute le compte dans « Caisse et "
                           "fonds › Ajouter une caisse »."),
            this);
        note->setObjectName(QStringLiteral("noteEspeces"));
        m_colonne->addWidget(note);
        return;
    }
    m_colonne->addWidget(
        ui::texte(ui::Role::Legende, m_sortie ? QStringLiteral("Payé par") : QStringLiteral("Reçu par"), this));
    auto *flux = new ui::Flux(nullptr, 6);
    for (const Json &c : m_caisses) {
        const QString t = json::valeurTexte(c, "type");
        auto *p = new ui::Puce(json::valeurTexte(c, "nom"), ui::Puce::Choix, this);
        p->setObjectName(QStringLiteral("caisse_") + json::valeurTexte(c, "id"));
        p->setIcon(ui::icone(t == u"mobile_money" ? QStringLiteral("smartphone")
                : t == u"banque"                  ? QStringLiteral("account_balance")
                                                  : QStringLiteral("payments"),
            theme::em(), 18));
        p->setChecked(m_p.caisseId && *m_p.caisseId == json::valeurTexte(c, "id"));
        // Each chip's handler keeps its own copy of its box, since the loop variable ends with the
        // loop.
        const Json caisse = c;
        connect(p, &QPushButton::clicked, this, [this, caisse]() { choisir(caisse); });
        flux->addWidget(p);
        m_puces << p;
    }
    m_colonne->addLayout(flux);
    // Made anew at each redraw and prefilled from m_p. choisir() does not clear the reference,
    // photo or message, so what was entered shows again after a move from one external box to
    // another.
    if (m_p.externe()) {
        m_champs = new ChampsTransaction(m_p, m_auChangement, this);
        m_colonne->addWidget(m_champs);
    }
}

void SelecteurPaiement::choisir(const Json &caisse)
{
    const QString type = json::valeurTexte(caisse, "type");
    m_p.caisseId = json::valeurTexte(caisse, "id");
    // Any type other than mobile money or bank counts as cash, including a missing one.
    m_p.canal = type == u"mobile_money" || type == u"banque" ? type : QStringLiteral("especes");
    const QString operateur = json::valeurTexte(caisse, "operateur");
    // The box's own operator comes first. Failing that, a bank box gives its name, so one called
    // "Agence" with no operator is recorded as "Agence", while a mobile money or cash box leaves
    // the operator empty.
    m_p.operateur = !operateur.isEmpty() ? operateur : type == u"banque" ? json::valeurTexte(caisse, "nom") : QString();
    // Redrawn before the owner is told, so its callback already finds the fields that match the
    // new channel.
    dessiner();
    if (m_auChangement)
        m_auChangement();
}

// --- Proof viewer -----------------------------------------------------------------------

namespace paiements {

// Builds the dialog without showing it, from whatever the proof holds: the photo and the message
// are each left out when absent. Opening it is up to the caller, as voirPreuve() does.
QDialog *dialoguePreuve(QWidget *parent, const Json &p)
{
    auto *d = new QDialog(parent);
    d->setObjectName(QStringLiteral("dialoguePreuve"));
    d->setWindowTitle(QStringLiteral("Preuve · réf. ") + json::valeurTexte(p, "reference"));
    auto *l = new QVBoxLayout(d);
    l->addWidget(ui::texte(ui::Role::Entete, d->windowTitle(), d));
    QString ligne = nomCanal(json::valeurTexte(p, "canal"));
    const QString operateur = json::valeurTexte(p, "operateur");
    if (!operateur.isEmpty())
        ligne += QStringLiteral(" · ") + operateur;
    // A proof without a creation date is still waiting in the queue, so the line says that it has
    // not been sent instead of giving a date.
    ligne += json::estNul(p, "cree_le") ? QStringLiteral(" · pas encore envoyée")
                                        : QStringLiteral(" · ") + credits::dateFr(json::champ(p, "cree_le"));
    auto *info = ui::texte(ui::Role::PetiteNote, ligne, d);
    info->setObjectName(QStringLiteral("lignePreuve"));
    l->addWidget(info);
    const QString image = json::valeurTexte(p, "image");
    if (!image.isEmpty()) {
        const QImage photo = organisations::imageAffichee(json::champ(p, "image"));
        // A picture that cannot be decoded is skipped, and the line and the message still show.
        // The stretch of 1 gives the photo the spare height when the window grows.
        if (!photo.isNull())
            l->addWidget(new VuePhoto(photo, d), 1);
    }
    const QString message = json::valeurTexte(p, "message");
    if (!message.isEmpty()) {
        auto *m = ui::texte(ui::Role::Corps, message, d);
        m->setObjectName(QStringLiteral("messagePreuve"));
        // Selectable by mouse and keyboard, so a reference can be copied out of the message.
        m->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        l->addWidget(m);
    }
    auto *fermer = new ui::BoutonPlein(QStringLiteral("Fermer"), d);
    fermer->setDefault(true);
    QObject::connect(fermer, &QPushButton::clicked, d, &QDialog::accept);
    l->addWidget(fermer, 0, Qt::AlignRight);
    d->resize(560, image.isEmpty() ? 220 : 560);
    return d;
}

QCoro::Task<> voirPreuve(QWidget *contexte, QString orgId, Json details)
{
    QPointer<QWidget> garde(contexte);
    const QString groupe = json::valeurTexte(details, "groupe_paiement");
    // Without a payment group there is nothing to look up, so the answer is given without a
    // search.
    if (groupe.isEmpty()) {
        appli::msg(contexte, QStringLiteral("Aucune preuve jointe à cette opération."));
        co_return;
    }
    auto recherche = chercherPreuve(orgId, groupe);
    const PreuveTrouvee r = co_await std::move(recherche);
    if (!garde)
        co_return;
    // A failed search is reported apart from an empty one: a proof that could not be fetched must
    // not be announced as one that does not exist.
    if (r.erreur) {
        appli::msg(garde, QStringLiteral("Preuve indisponible : ") + *r.erreur);
        co_return;
    }
    const std::optional<Json> &preuve = r.preuve;
    if (!preuve) {
        appli::msg(garde, QStringLiteral("Aucune preuve trouvée pour cette opération."));
        co_return;
    }
    QDialog *d = dialoguePreuve(garde, *preuve);
    auto attente = ui::attendre(d);
    co_await std::move(attente);
    d->deleteLater();
}

} // namespace paiements
