#pragma once
// The payment capture's controls, shared by every page that records money
// outside a meeting: the box chooser (SelecteurPaiement), the fields of a
// mobile-money or bank payment with its proof (ChampsTransaction), and the
// viewer of a stored movement's proof (paiements::voirPreuve).

#include "base/json.h"
#include "cash/paiements.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace ui {
class Puce;
}

// The fields of an external payment over the owner's capture (which must
// outlive it): reference (in capitals), payer's number or account, the
// proof photo (picked, or a picture file dropped on the fields) and the
// pasted message, from which a reference is taken when none is typed.
class ChampsTransaction : public QWidget
{
    Q_OBJECT
public:
    ChampsTransaction(InfoPaiement &paiement, std::function<void()> auChangement, QWidget *parent = nullptr);

    QLineEdit *ref() const { return m_ref; }
    QLineEdit *tel() const { return m_tel; }
    QPlainTextEdit *sms() const { return m_sms; }
    // Picks the photo (file dialog) and takes it.
    QCoro::Task<> photo();
    // Takes the picture of a file (a drop): prepared as a proof photo.
    QCoro::Task<> photoDepuis(QString chemin);
    // Redraws what depends on the capture, then tells the owner.
    void change();

protected:
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    void actualiser();
    // The transaction's number and the payer's.
    void ajouterReferences(bool banque, QVBoxLayout *l);
    // The proof's caption, then its thumbnail, photo and remove buttons.
    void ajouterRangeePhoto(QVBoxLayout *l);
    // The pasted message, whose reference fills an empty number.
    void ajouterMessage(bool banque, QVBoxLayout *l);
    InfoPaiement &m_p;
    std::function<void()> m_auChangement;
    QLineEdit *m_ref = nullptr;
    QLineEdit *m_tel = nullptr;
    QPlainTextEdit *m_sms = nullptr;
    QLabel *m_legende = nullptr;
    QLabel *m_vignette = nullptr;
    QPushButton *m_photo = nullptr;
    QToolButton *m_retirer = nullptr;
};

// The box chooser placed in a form, over the owner's capture: one chip per
// box; the transaction fields under them once a mobile-money or bank box is
// chosen. With only physical boxes, a note says how to add one, and the
// payment is tied to the first physical box.
class SelecteurPaiement : public QWidget
{
    Q_OBJECT
public:
    SelecteurPaiement(Json listeCaisses, InfoPaiement &paiement, bool sortie, std::function<void()> auChangement,
        QWidget *parent = nullptr);
    // Chooses box: its id, its channel and its operator; what was typed stays.
    void choisir(const Json &caisse);
    ChampsTransaction *champs() const { return m_champs; }
    QList<ui::Puce *> puces() const { return m_puces; }

private:
    void dessiner();
    Json m_caisses;
    InfoPaiement &m_p;
    bool m_sortie;
    std::function<void()> m_auChangement;
    QVBoxLayout *m_colonne = nullptr;
    QList<ui::Puce *> m_puces;
    ChampsTransaction *m_champs = nullptr;
};

namespace paiements {

// Options of a proof photo: 1280 pixels, quality 55, 600 000 bytes.
struct OptionsPreuve
{
    static constexpr int taille = 1280;
    static constexpr int qualite = 55;
    static constexpr qint64 limite = 600000;
};

// Shows the proof of a stored movement from its details: the one waiting in
// the queue (no connection needed), else the backend's.
QCoro::Task<> voirPreuve(QWidget *contexte, QString orgId, Json details);
// The proof dialog itself (a row of preuves_paiement), for tests and callers
// that hold the row.
QDialog *dialoguePreuve(QWidget *parent, const Json &preuve);

} // namespace paiements
