#pragma once
// Large buffers of working memory. An organisation's movements are held in
// one buffer of tens of megabytes, their views in buffers of megabytes;
// touched page by page, a new buffer costs a fault per 4 KiB page (over
// 10 µs each on the machines measured: more than filling it). Where the
// system has large pages, such a buffer is asked to be backed by them: a
// few dozen faults instead of thousands.

#include <QObject>
#include <QTimer>

#include <cstddef>

namespace memoire_vive {

// The capacity to ask for a buffer of at least that many bytes, so that the
// memory the allocator maps for it is whole large pages (2 MiB each, at a
// 2 MiB boundary): a buffer of megabytes is then backed by large pages from
// its first byte to its last, not only in the middle. The size itself under
// a few megabytes, or where nothing is gained.
std::size_t capacitePourGrandesPages(std::size_t octets);

// Asks that the not yet touched memory [debut, debut + octets) be backed by
// large pages when the system offers them; does nothing elsewhere, or for a
// buffer under a few megabytes.
void preferGrandesPages(void *debut, std::size_t octets);

// Gives the system back the free memory that the allocator keeps for later
// (after a page holding hundreds of megabytes is left, say), but reserve
// bytes at the top of the main heap. Costs a walk of the heaps, and the
// pages given back fault in again when next used: called when the program
// rests (Repos), not per allocation nor per page.
void rendreAuSysteme(std::size_t reserve = 0);

// What a rest keeps of the free top of the heap: the next page reuses it
// without a fault. (Buffers of megabytes are mapped apart by the C library
// and go back whole, at once, when freed; its thresholds are left to adapt
// by themselves: fixed lower, every such buffer would be faulted in anew
// each time, over 10 µs a page on the machines measured.)
constexpr std::size_t kReserve = std::size_t(32) << 20;

// Gives the free memory back once the person is away: the window minimized
// or hidden, or no key, click, wheel turn or mouse move for kDelaiMs after a
// page was opened or left. Never in the seconds a treasurer looks at a page:
// memory given back is faulted in again, 4 KiB at a time, by the next page
// opened (tens of thousands of faults for the accounting page over a large
// organisation: its opening twice as slow or more).
class Repos : public QObject
{
    Q_OBJECT
public:
    // Five minutes: a treasurer counting the cash or talking to a member
    // leaves the keyboard for a minute or two and comes back to the same
    // pages; past five minutes without a key, a click or a move of the mouse
    // the person is away (a screen saver's usual wait), and what a left page
    // freed is handed back long before anyone misses it.
    static constexpr int kDelaiMs = 5 * 60 * 1000;
    // The wait advances by steps of a tenth of the delay: a timer waking
    // every 30 s, not at each key; the memory goes back between kDelaiMs and
    // kDelaiMs plus a step after the last input.
    static constexpr int kPas = 10;

    // The one of the program, made on the first call (after the
    // application object).
    static Repos &instance();

    // A page opened or left: what it freed goes back once the person is
    // away. Counts as input.
    void activite();
    // The window minimized or hidden: the person is away, the memory goes
    // back at the next turn of the event loop.
    void absence();
    // ms more without input. The wait's steps call it; a measure stands for
    // a wait of that length with it. Gives the memory back once the quiet
    // reaches the delay.
    void ecouler(int ms);
    // Whether a rest is awaited (something freed and not yet given back).
    bool enAttente() const { return m_minuteur.isActive(); }
    // The quiet the memory waits for (tests shorten it).
    void definirDelai(int ms);
    int delai() const { return m_delai; }

signals:
    // Once the memory went back to the system, after a rest or an absence.
    void memoireRendue();

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    explicit Repos(QObject *parent);
    void rendre();

    QTimer m_minuteur;
    int m_delai = kDelaiMs;
    // Milliseconds without input since the last one.
    int m_calme = 0;
    bool m_filtre = false;
    // A giving back asked by absence() and not yet done.
    bool m_absence = false;
};

} // namespace memoire_vive
