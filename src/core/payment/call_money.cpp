#include "core/payment/call_money.h"

#include "common/public.h"
#include "core/screen_base/command_reply.h"
#include "core/home/data_home.h"
#include "core/net/outcome_requests.h"
#include "core/screen_base/signed_in.h"
#include "core/board/dr_call_list_filters.h"
#include "core/board/dr_call_list_money.h"
#include "core/editor/call_view_lookup.h"
#include "core/desk/held_payments.h"
#include "core/desk/unknown_registrations.h"
#include "core/screen_base/reply_road.h"
#include "records/json_rules.h"
#include "records/call/dr_call.h"
#include "records/people/staff.h"

#include <QDate>
#include <QDebug>

namespace tavlin {

namespace {

const QString kRefundedText = QStringLiteral("환불하였습니다");
const QString kCallCancelledText = QStringLiteral("취소하였습니다");
const QString kPaymentCancelledText = QStringLiteral("결제를 취소하였습니다.");
const QString kRetryText = QStringLiteral("다시 시도하시겠습니까?");
constexpr int kCancelledCall = 0;
constexpr int kRefundedCall = 5;

// The operator's "yes", then the step before the chain (when given), then the chain with the
// payment id it works on.
void confirmThen(ScreenHost &host, QObject *owner, const QString &question, int idpaymentresult,
                 CallMoney::Prepare prepare, std::function<void(int)> start)
{
    host.askYesNo(question, {owner, [owner, idpaymentresult, prepare = std::move(prepare), start = std::move(start)] {
                                 const Callback<int> go{owner, start};
                                 if (prepare)
                                     prepare(go);
                                 else
                                     go(idpaymentresult);
                             }});
}

PaymentResult onlyId(int idpaymentresult)
{
    PaymentResult p;
    p.idpaymentresult = idpaymentresult;
    return p;
}

} // namespace

namespace step = held_step;

// One chain for one call: its ids, the payment it works on, and what it waits for.
class CallMoney::Run final : public QObject
{
public:
    Run(CallMoney &owner, Callback<int> changed, quint64 holder = DataHome::newPaymentHolder())
        : m_owner(owner), m_host(owner.m_host),
          m_cancel(PaymentCancelLink{owner.m_gateway,
                                     [&host = owner.m_host](int id, ReplyCallback done) {
                                         host.commands().registerQvrCardCancelPayment(id, std::move(done));
                                     }},
                   this),
          m_changed(std::move(changed)), m_holder(holder)
    {
    }
    // A run that ends with its screen leaves what it holds to whoever comes next.
    ~Run() override
    {
        if (m_held)
            HeldPayments::orphan(m_holder);
    }

    quint64 holder() const { return m_holder; }
    bool isHeld() const { return m_held; }
    // As the journal names it: the same before and after a restart.
    QString heldName() const { return m_held ? HeldPayments::nameOf(m_holder) : QString(); }
    void askAgain()
    {
        // A copy: the question may end the run's wait while it runs.
        if (const auto again = m_waiting)
            again();
    }

    // 환불 -----------------------------------------------------------------------------

    void refund(int iddrcall, int idpaymentresult)
    {
        m_iddrcall = iddrcall;
        m_refunding = true;
        // From here the server may refund the call while its card stays charged.
        if (idpaymentresult != 0 && !hold(onlyId(idpaymentresult), step::refund)) {
            m_host.alert(kJournalFailedText);
            finish();
            return;
        }
        m_host.commands().refundDrCall(
            iddrcall, idpaymentresult,
            replyTo(ReplyRoad{
                .receiver = this,
                .onData =
                    [this, idpaymentresult](const CommandReply &reply) {
                        qInfo().noquote() << "onRefundDrCallReceived, result:" << reply.result();
                        json::ObjectReader in(reply.data());
                        int refunded = in.integer("idpaymentresult");
                        if (!in.ok()) {
                            logUnreadableReply(in.error());
                            refunded = idpaymentresult; // the server refunded the call it was given
                        }
                        afterRefund(refunded);
                    },
                .onRefused =
                    [this](const CommandReply &reply) {
                        qInfo().noquote() << "onRefundDrCallReceived, result:" << reply.result();
                        m_host.alert(reply.message());
                        finish();
                    },
                .onNoReply =
                    [this, idpaymentresult] {
                        qInfo().noquote() << "onRefundDrCallReceived, result:" << 0;
                        m_host.notice(kNoReplyLaterText);
                        if (idpaymentresult == 0)
                            finish();
                        else
                            lookUpRefund(idpaymentresult);
                    }}));
    }

    // 취소 -----------------------------------------------------------------------------

    void cancelCall(int iddrcall, int idpaymentresult)
    {
        m_iddrcall = iddrcall;
        if (idpaymentresult == 0) {
            sendCallCancel(std::nullopt);
            return;
        }
        fetch(idpaymentresult, [this](const PaymentResult &p) {
            if (p.state != 1) {
                sendCallCancel(std::nullopt);
            } else if (p.idpaymcomp != 1) {
                m_host.askYesNo(QStringLiteral("결제사 %1의 결제(%2)는 여기서 취소할 수 없습니다.\n"
                                               "결제는 그대로 두고 호출만 취소하시겠습니까?")
                                    .arg(p.idpaymcomp)
                                    .arg(paymentName(p)),
                                {this, [this] { sendCallCancel(std::nullopt); }}, {this, [this] { finish(); }});
            } else {
                gatewayCancel(p, false, true, [this, p] { sendCallCancel(p); });
            }
        }, /*holdOnFailure=*/false);
    }

    // PAYCARD --------------------------------------------------------------------------

    void applyPayment(const Charge &charge, Callback<PaidCallValues> applied)
    {
        m_iddrcall = charge.iddrcall;
        m_charge = charge;
        m_applied = std::move(applied);
        sendPayCard();
    }

    // A hold no screen works on (its screen ended, or brought back from the journal after a
    // restart): look up where it stands, then offer what its step still needs.
    void recover(const DataHome::PendingCardPayment &held, HeldDetail detail)
    {
        m_iddrcall = detail.iddrcall;
        m_charge.idpayment = detail.idpayment;
        m_charge.earlierIdpaymentresult = detail.replaces;
        if (detail.step == step::payCard && m_iddrcall != 0)
            m_replaced = detail.replaces;
        m_since = detail.since;
        m_refunding = detail.refund;
        m_step = detail.step;
        PaymentResult p = onlyId(held.idpaymentresult);
        p.authno = held.authno.toStdString();
        p.amount = held.amount;
        m_heldPayment = p;
        m_held = true;
        detail.orphan = false;
        HeldPayments::describe(m_holder, detail);
        DataHome::holdCardPayment(m_holder, held);
        emit m_owner.heldChanged();
        if (held.idpaymentresult == 0) {
            if (m_iddrcall == 0) {
                askUnregistered(QString());
                return;
            }
            // What its call holds now tells the operator whether the call still waits on it.
            m_owner.m_lookup(m_iddrcall, {this, [this](std::optional<CallMoneyState> now) {
                                              askUnregistered(callMoneyLine(now));
                                          }});
            return;
        }
        lookUpHeld(held.idpaymentresult, detail.step);
    }

private:
    // Approved or not, the server never heard of it: only the gateway's site knows.
    void askUnregistered(const QString &callLine)
    {
        wait([this, callLine] {
            m_host.askYesNo(QStringLiteral("서버에 기록되지 않은 카드 결제입니다: %1\n%2"
                                           "결제사 관리 화면에서 주문번호로 승인 여부를 확인하고, 승인되었다면 그곳에서 취소하세요.\n"
                                           "확인을 마치셨습니까?")
                                .arg(HeldPayments::nameOf(m_holder), callLine.isEmpty() ? QString() : callLine + u'\n'),
                            {this, [this] { settleByHand(); }});
        });
    }

    QString callMoneyLine(const std::optional<CallMoneyState> &now) const
    {
        if (!now)
            return QStringLiteral("호출 %1을(를) 조회하지 못했습니다.").arg(m_iddrcall);
        if (!now->payable())
            return QStringLiteral("호출 %1은(는) %2.").arg(m_iddrcall).arg(notPayableText(now->state));
        if (now->idpaymentresult == 0)
            return QStringLiteral("호출 %1에는 카드 결제가 적용되어 있지 않습니다.").arg(m_iddrcall);
        return QStringLiteral("호출 %1에는 결제번호 %2의 결제가 적용되어 있습니다.").arg(m_iddrcall).arg(now->idpaymentresult);
    }

    void afterRefund(int idpaymentresult)
    {
        m_changed(m_iddrcall);
        if (idpaymentresult == 0) {
            done(kRefundedText);
            return;
        }
        settle(idpaymentresult, [this] { done(kRefundedText); });
    }

    // The reply to DRCALLREFUND was lost: the call may be refunded with its payment standing.
    void lookUpRefund(int idpaymentresult)
    {
        m_owner.m_lookup(m_iddrcall, {this, [this, idpaymentresult](std::optional<CallMoneyState> now) {
                                          if (!now) {
                                              wait([this, idpaymentresult] {
                                                  ask(QStringLiteral("환불 여부를 확인하지 못했습니다. 결제번호: %1\n"
                                                                     "다시 조회하시겠습니까?")
                                                          .arg(idpaymentresult),
                                                      [this, idpaymentresult] { lookUpRefund(idpaymentresult); });
                                              });
                                          } else if (now->state == kRefundedCall) {
                                              afterRefund(idpaymentresult);
                                          } else {
                                              finish(); // not refunded: nothing moved
                                          }
                                      }});
    }

    // QVRPAYMGET of a payment whose call no longer pays it (refunded, replaced), then its
    // cancel at the gateway and on the server when it is a completed payment of company 1.
    void settle(int idpaymentresult, std::function<void()> onDone)
    {
        fetch(idpaymentresult, [this, onDone](const PaymentResult &p) {
            if (p.state != 1) {
                onDone();
            } else if (p.idpaymcomp != 1) {
                otherCompany(p, onDone);
            } else {
                gatewayCancel(p, true, false, onDone);
            }
        }, /*holdOnFailure=*/true);
    }

    void fetch(int idpaymentresult, std::function<void(const PaymentResult &)> use, bool holdOnFailure)
    {
        const auto failed = [this, idpaymentresult, use, holdOnFailure](const QString &why) {
            if (!holdOnFailure) {
                m_host.alert(why);
                finish();
                return;
            }
            // The call no longer pays it: until it is read, it may stand at the gateway.
            if (!m_held)
                hold(onlyId(idpaymentresult), step::settle);
            wait([this, idpaymentresult, use, why] {
                ask(QStringLiteral("%1\n결제번호: %2\n%3")
                        .arg(why)
                        .arg(idpaymentresult)
                        .arg(kRetryText),
                    [this, idpaymentresult, use] { fetch(idpaymentresult, use, true); });
            });
        };
        m_host.commands().getPaymentResult(
            idpaymentresult,
            replyTo(ReplyRoad{.receiver = this,
                              .onData =
                                  [use, failed](const CommandReply &reply) {
                                      qInfo().noquote() << "onGetPaymentResultReceived, result:"
                                                        << reply.result();
                                      auto fresh = PaymentResult::fromJson(reply.data());
                                      if (!fresh) {
                                          logUnreadableReply(fresh.error());
                                          failed(paymentFetchFailedText());
                                          return;
                                      }
                                      use(*fresh);
                                  },
                              .onRefused =
                                  [failed](const CommandReply &reply) {
                                      qInfo().noquote() << "onGetPaymentResultReceived, result:"
                                                        << reply.result();
                                      failed(reply.message());
                                  },
                              .onNoReply =
                                  [failed] {
                                      qInfo().noquote()
                                          << "onGetPaymentResultReceived, result:" << 0;
                                      failed(paymentFetchFailedText());
                                  }}));
    }

    // A completed payment of another company: the app cannot cancel it, the operator says.
    void otherCompany(const PaymentResult &p, std::function<void()> onDone)
    {
        hold(p, step::settle);
        wait([this, p, onDone] {
            ask(QStringLiteral("결제사 %1의 결제(%2)는 여기서 취소할 수 없습니다.\n"
                               "결제사에서 취소하셨습니까? '네'를 누르면 서버 기록을 취소로 바꿉니다.")
                    .arg(p.idpaymcomp)
                    .arg(paymentName(p)),
                [this, p, onDone] { recordCancel(p, onDone); });
        });
    }

    // The gateway cancel of p. markRecord: QVRPAYMCNCL follows. refusalEnds: a refusal leaves
    // nothing moved (취소 before the call is touched), so the run ends with the alert.
    void gatewayCancel(const PaymentResult &p, bool markRecord, bool refusalEnds, std::function<void()> onDone)
    {
        if (!hold(p, markRecord ? step::gatewayCancel : step::callGatewayCancel)) {
            journalFailed([this, p, markRecord, refusalEnds, onDone] { gatewayCancel(p, markRecord, refusalEnds, onDone); });
            return;
        }
        m_cancel.cancel(
            p,
            {this, [this, p, markRecord, refusalEnds, onDone](PaymentCancel::Result r) {
                 using Outcome = PaymentCancel::Outcome;
                 switch (r.outcome) {
                 case Outcome::cancelled:
                     onDone();
                     return;
                 case Outcome::refused:
                     if (refusalEnds) {
                         offerAfterRefusedCallCancel(p, r.message);
                         return;
                     }
                     wait([this, p, markRecord, onDone, why = r.message] {
                         ask(QStringLiteral("%1\n%2의 결제가 취소되지 않았습니다.\n결제 취소를 %3")
                                 .arg(why, paymentName(p), kRetryText),
                             [this, p, markRecord, onDone] { gatewayCancel(p, markRecord, false, onDone); });
                     });
                     return;
                 case Outcome::unknown:
                     wait([this, p, markRecord, onDone, why = r.message] {
                         m_host.askYesNo(
                             QStringLiteral("%1\n결제사에서 %2의 결제가 취소된 것을 확인하셨습니까?").arg(why, paymentName(p)),
                             {this, [this, p, markRecord, onDone] {
                                  if (markRecord)
                                      recordCancel(p, onDone);
                                  else
                                      onDone();
                              }},
                             {this, [this, p, markRecord, onDone] {
                                  ask(QStringLiteral("%1의 결제 취소를 %2").arg(paymentName(p), kRetryText),
                                      [this, p, markRecord, onDone] { gatewayCancel(p, markRecord, false, onDone); });
                              }});
                     });
                     return;
                 case Outcome::cancelledNotStored:
                     wait([this, p, onDone, why = r.message] {
                         ask(QStringLiteral("%1\n%2\n취소 결과 저장을 %3").arg(why, paymentName(p), kRetryText),
                             [this, p, onDone] { recordCancel(p, onDone); });
                     });
                     return;
                 }
             }},
            markRecord, [this, p] { return hold(p, step::record); });
    }

    // The gateway refused the cancel of a 취소: nothing moved, unless it had cancelled the
    // payment before. A retry, the operator's word that it shows the payment cancelled (the
    // call is then cancelled with it), or the call left as it is.
    void offerAfterRefusedCallCancel(const PaymentResult &p, const QString &why)
    {
        wait([this, p, why] {
            m_host.askYesNo(
                QStringLiteral("%1\n%2의 결제가 취소되지 않아 호출을 취소하지 않았습니다.\n결제 취소를 %3")
                    .arg(why, paymentName(p), kRetryText),
                {this, [this, p] { gatewayCancel(p, false, true, [this, p] { sendCallCancel(p); }); }},
                {this, [this] {
                     m_host.askYesNo(QStringLiteral("결제사 관리 화면에서 %1의 결제가 이미 취소된 것을 직접 확인하셨습니까?\n"
                                                    "'네'를 누르면 호출을 결제와 함께 취소합니다.")
                                         .arg(heldName()),
                                     {this, [this] { cancelConfirmedByHand(); }}, {this, [this] { finish(); }});
                 }});
        });
    }

    // QVRPAYMCNCL: the server's record of a payment cancelled at the gateway.
    void recordCancel(const PaymentResult &p, std::function<void()> onDone)
    {
        if (!hold(p, step::record)) {
            journalFailed([this, p, onDone] { recordCancel(p, onDone); });
            return;
        }
        const auto again = [this, p, onDone](const QString &why) {
            wait([this, p, onDone, why] {
                ask(QStringLiteral("%1\n%2\n%3").arg(why, paymentName(p), kRetryText),
                    [this, p, onDone] { recordCancel(p, onDone); });
            });
        };
        m_host.commands().registerQvrCardCancelPayment(
            p.idpaymentresult,
            replyTo(ReplyRoad{
                .receiver = this,
                .onData =
                    [onDone](const CommandReply &reply) {
                        qInfo().noquote()
                            << "onRegisterQvrCardCancelPaymentReceived, result:" << reply.result();
                        onDone();
                    },
                .onRefused =
                    [again](const CommandReply &reply) {
                        qInfo().noquote()
                            << "onRegisterQvrCardCancelPaymentReceived, result:" << reply.result();
                        again(QStringLiteral("취소결제 결과를 서버에 저장할 수 없습니다."));
                    },
                .onNoReply =
                    [again] {
                        qInfo().noquote() << "onRegisterQvrCardCancelPaymentReceived, result:" << 0;
                        again(QStringLiteral("취소결제 결과를 서버로 전송할 수 없습니다."));
                    }}));
    }

    // DRCALLCANCEL; `paid` is the payment already cancelled at the gateway, whose id the
    // server records with the call.
    void sendCallCancel(std::optional<PaymentResult> paid)
    {
        if (paid && !hold(*paid, step::callCancel)) {
            journalFailed([this, paid] { sendCallCancel(paid); });
            return;
        }
        const int id = paid ? paid->idpaymentresult : 0;
        m_host.commands().cancelDrCall(
            m_iddrcall, id,
            replyTo(ReplyRoad{
                .receiver = this,
                .onData =
                    [this](const CommandReply &reply) {
                        qInfo().noquote() << "onCancelDrCallReceived, result:" << reply.result();
                        callCancelled();
                    },
                .onRefused =
                    [this, paid](const CommandReply &reply) {
                        qInfo().noquote() << "onCancelDrCallReceived, result:" << reply.result();
                        if (!paid) {
                            m_host.alert(reply.message());
                            finish();
                            return;
                        }
                        offerCallCancelAgain(*paid, reply.message());
                    },
                .onNoReply =
                    [this, paid] {
                        qInfo().noquote() << "onCancelDrCallReceived, result:" << 0;
                        m_host.notice(kNoReplyLaterText);
                        if (!paid) {
                            finish();
                            return;
                        }
                        // Lost: the server may have cancelled the call; look before asking.
                        m_owner.m_lookup(m_iddrcall,
                                         {this, [this, paid](std::optional<CallMoneyState> now) {
                                              if (now && now->state == kCancelledCall)
                                                  callCancelled();
                                              else
                                                  offerCallCancelAgain(
                                                      *paid, now ? QString() : kNoReplyLaterText);
                                          }});
                    }}));
    }

    void callCancelled()
    {
        m_changed(m_iddrcall);
        done(kCallCancelledText);
    }

    // The payment is cancelled at the gateway, the call is not: the call cancel again with
    // the same payment id, or (the operator gives it up) the payment's cancel recorded.
    void offerCallCancelAgain(const PaymentResult &p, const QString &why)
    {
        wait([this, p, why] {
            const QString head = why.isEmpty() ? QString() : why + u'\n';
            m_host.askYesNo(
                QStringLiteral("%1%2의 결제는 결제사에서 취소되었으나 호출은 취소되지 않았습니다.\n"
                               "호출 취소를 %3")
                    .arg(head, paymentName(p), kRetryText),
                {this, [this, p] { sendCallCancel(p); }},
                {this, [this, p] {
                     ask(QStringLiteral("호출 취소를 그만두고 %1의 결제 취소만 서버에 기록하시겠습니까?").arg(paymentName(p)),
                         [this, p] {
                             recordCancel(p, [this] {
                                 m_changed(m_iddrcall);
                                 done(kPaymentCancelledText);
                             });
                         });
                 }});
        });
    }

    // Every PAYCARD leaves from here, first or again. The call is read right before it: since
    // its row was loaded (or the question was asked) another desk or the customer's web
    // payment may have paid it, and the write would take that payment off its record.
    // again: a PAYCARD of this charge went out before, its outcome unknown.
    void sendPayCard(bool again = false)
    {
        // The customer paid: held until the call holds it.
        if (!hold(m_charge.paid, step::payCard)) {
            journalFailed([this, again] { sendPayCard(again); });
            return;
        }
        m_owner.m_lookup(m_iddrcall,
                         {this, [this, again](std::optional<CallMoneyState> now) {
                              if (mayApplyOnto(now, again, [this, again] { sendPayCard(again); }))
                                  registerCharge();
                          }});
    }

    void registerCharge()
    {
        const Charge &c = m_charge;
        m_host.commands().registerCardPayment(
            c.idpayment, int(c.paid.amount), c.paid.idpaymentresult,
            replyTo(ReplyRoad{
                .receiver = this,
                .onData =
                    [this](const CommandReply &reply) {
                        qInfo().noquote()
                            << "onRegisterCardPaymentReceived, result:" << reply.result();
                        json::ObjectReader in(reply.data());
                        PaidCallValues v;
                        v.idpayment = in.integer("idpayment");
                        v.state = in.integer("state");
                        v.paidCard = in.integer("paid_card");
                        v.paidVat = in.integer("paid_vat");
                        v.idpaymentresult = m_charge.paid.idpaymentresult;
                        if (in.ok()) {
                            paymentApplied(v);
                            return;
                        }
                        logUnreadableReply(in.error());
                        payCardLost();
                    },
                .onRefused =
                    [this](const CommandReply &reply) {
                        qInfo().noquote()
                            << "onRegisterCardPaymentReceived, result:" << reply.result();
                        m_host.alert(reply.message() + QStringLiteral("\n결제를 취소합니다."),
                                     {this, [this] {
                                          gatewayCancel(m_charge.paid, true, false,
                                                        [this] { done(kPaymentCancelledText); });
                                      }});
                    },
                .onNoReply =
                    [this] {
                        qInfo().noquote() << "onRegisterCardPaymentReceived, result:" << 0;
                        payCardLost();
                    }}));
    }

    // No answer to the registration, or none that reads: the server may have applied it.
    void payCardLost()
    {
        qInfo().noquote() << "onRegisterCardPaymentReceived: 통신 상태가 원할하지 않습니다";
        lookUpPayment();
    }

    // PAYCARD's reply was lost after the charge: what does the server hold for the call?
    void lookUpPayment()
    {
        m_owner.m_lookup(m_iddrcall, {this, [this](std::optional<CallMoneyState> now) {
            if (!mayApplyOnto(now, true, [this] { lookUpPayment(); }))
                return;
            const PaymentResult paid = m_charge.paid;
            wait([this, paid] {
                m_host.askYesNo(
                    QStringLiteral("%1의 결제가 호출에 적용되지 않았습니다. 고객의 카드는 결제되었습니다.\n"
                                   "다시 적용하시겠습니까?")
                        .arg(paymentName(paid)),
                    {this, [this] { sendPayCard(true); }},
                    {this, [this, paid] {
                         ask(QStringLiteral("%1의 결제를 취소하시겠습니까?").arg(paymentName(paid)), [this, paid] {
                             gatewayCancel(paid, true, false, [this] { done(kPaymentCancelledText); });
                         });
                     }});
            });
        }});
    }

    // The call as read now, and the charge: true when the charge may go onto it. Otherwise
    // the charge stays held and the operator was told why, with its ways out. On every send,
    // the first too (its row may have shown the call long ago): a call no longer served
    // (cancelled, refunded, its cancellation received) is never charged, nor one whose card
    // share is no longer what the charge pays; the screen is then told the call changed.
    // again: a PAYCARD of it went out before.
    // readAgain: the read once more, when it failed.
    bool mayApplyOnto(const std::optional<CallMoneyState> &now, bool again,
                      std::function<void()> readAgain)
    {
        const PaymentResult paid = m_charge.paid;
        if (!now) {
            wait([this, paid, again, readAgain] {
                ask(again ? QStringLiteral("%1의 결제가 호출에 적용되었는지 확인하지 못했습니다. "
                                           "고객의 카드는 결제되었습니다.\n"
                                           "다시 조회하시겠습니까?")
                                .arg(paymentName(paid))
                          : QStringLiteral(
                                "호출 %1을(를) 조회하지 못해 %2의 결제를 아직 적용하지 않았습니다. "
                                "고객의 카드는 결제되었습니다.\n다시 조회하시겠습니까?")
                                .arg(m_iddrcall)
                                .arg(paymentName(paid)),
                    readAgain);
            });
            return false;
        }
        // Taken by the call before its cancellation was received, the charge stays with it: the
        // call's 취소 settles it.
        const bool applied = now->idpaymentresult == paid.idpaymentresult && !now->closed();
        if (!now->payable() && !applied) {
            m_changed(m_iddrcall);
            offerCancelOfUnapplied(paid, now->state);
            return false;
        }
        if (applied) {
            m_host.alert(QStringLiteral("%1의 결제가 호출에 적용되어 있습니다.").arg(paymentName(paid)));
            paymentApplied({m_charge.idpayment, now->paymentState, now->paidCard, now->paidVat,
                            paid.idpaymentresult});
            return false;
        }
        // Another payment came to the call meanwhile (another desk, the customer's web
        // payment): applied now, the charge would take it off the call's record.
        if (now->idpaymentresult != 0 && now->idpaymentresult != m_charge.earlierIdpaymentresult) {
            offerCancelBesidePaid(paid, now->idpaymentresult);
            return false;
        }
        // Charged for a card share the call no longer has (its fare changed since, or a change
        // of it never reached it): applied now, it would not pay the call as it stands.
        if (paid.amount - paid.vat != now->card) {
            m_changed(m_iddrcall);
            offerCancelOfUnapplied(paid, std::nullopt, now->card);
            return false;
        }
        return true;
    }

    void paymentApplied(const PaidCallValues &values)
    {
        m_applied(values);
        m_replaced = 0; // settled right here
        const int earlier = m_charge.earlierIdpaymentresult;
        if (earlier == 0 || earlier == m_charge.paid.idpaymentresult) {
            finish();
            return;
        }
        settleReplaced(earlier);
    }

    // The call holds the new charge; the payment it replaced is no call's any more. It takes
    // the charge's place in the journal in one write, before anything is asked of it.
    void settleReplaced(int earlier)
    {
        if (!hold(onlyId(earlier), step::settle)) {
            journalFailed([this, earlier] { settleReplaced(earlier); });
            return;
        }
        settle(earlier, [this] { finish(); });
    }

    // The restarted charge is settled; the payment it was to replace takes its place in the
    // journal (in the same write as a by-hand note of the charge).
    void takeUpReplaced(int earlier)
    {
        if (!m_byHand.isEmpty()) {
            const JournalEntry next{{earlier, {}, {}, 0},
                                    HeldDetail::of(m_iddrcall, m_charge.idpayment, step::settle)};
            if (!HeldPayments::settleByHand(m_holder, m_byHand, next)) {
                m_replaced = earlier;
                journalFailed([this] { finish(); });
                return;
            }
            m_byHand.clear();
        }
        settleReplacedUnlessHeld(earlier);
    }

    // A restart found the charge settled one way or the other; what it was to replace is
    // settled too, unless the call still holds it (the charge never reached the call).
    void settleReplacedUnlessHeld(int earlier)
    {
        if (!hold(onlyId(earlier), step::settle)) {
            journalFailed([this, earlier] { settleReplacedUnlessHeld(earlier); });
            return;
        }
        m_owner.m_lookup(m_iddrcall, {this, [this, earlier](std::optional<CallMoneyState> now) {
            if (!now) {
                wait([this, earlier] {
                    ask(QStringLiteral("호출 %1을(를) 조회하지 못했습니다. 결제번호: %2\n다시 조회하시겠습니까?")
                            .arg(m_iddrcall)
                            .arg(earlier),
                        [this, earlier] { settleReplacedUnlessHeld(earlier); });
                });
                return;
            }
            if (!now->closed() && now->idpaymentresult == earlier) {
                finish();
                return;
            }
            settle(earlier, [this] { finish(); });
        }});
    }

    // What a restart (or an ended screen) left: the payment read afresh, then by its step.
    void lookUpHeld(int idpaymentresult, const QString &lastStep)
    {
        fetch(idpaymentresult, [this, lastStep](const PaymentResult &p) {
            if (p.state != 1) {
                done(QStringLiteral("%1의 결제는 취소되어 있습니다.").arg(paymentName(p)));
                return;
            }
            hold(p, lastStep);
            if (lastStep == step::record) {
                // The gateway cancelled it; only the server's record is left to mark.
                wait([this, p] {
                    ask(QStringLiteral("%1의 결제는 결제사에서 취소되었으나 서버 기록이 남아 있습니다.\n"
                                       "서버 기록을 취소로 바꾸시겠습니까?")
                            .arg(paymentName(p)),
                        [this, p] { recordCancel(p, [this] { done(kPaymentCancelledText); }); });
                });
                return;
            }
            if (lastStep == step::callCancel) {
                // The gateway cancelled it; the call is what is left to cancel.
                offerCallCancelAgain(p, QString());
                return;
            }
        if (m_iddrcall == 0 && lastStep == step::payCard) {
                // Charged for a call whose save went unanswered: the call may hold it.
                findAmongUnused(p);
                return;
            }
            if (m_iddrcall == 0) {
                offerCancelOfUnapplied(p, std::nullopt);
                return;
            }
            m_owner.m_lookup(m_iddrcall, {this, [this, p, lastStep](std::optional<CallMoneyState> now) {
                if (!now) {
                    wait([this, p, lastStep] {
                        ask(QStringLiteral("호출 %1을(를) 조회하지 못했습니다. %2\n다시 조회하시겠습니까?")
                                .arg(m_iddrcall)
                                .arg(paymentName(p)),
                            [this, p, lastStep] { lookUpHeld(p.idpaymentresult, lastStep); });
                    });
                    return;
                }
                const bool live = !now->closed();
                if (live && lastStep == step::callGatewayCancel) {
                    // A 취소 stopped at the gateway: the call still pays it, its cancel may be done.
                    wait([this, p] {
                        ask(QStringLiteral("호출 %1의 취소가 결제 취소 중에 멈췄습니다. %2\n호출 취소를 이어서 하시겠습니까?")
                                .arg(m_iddrcall)
                                .arg(paymentName(p)),
                            [this, p] { gatewayCancel(p, false, false, [this, p] { sendCallCancel(p); }); });
                    });
                    return;
                }
                if (live && lastStep == step::payCard) {
                    m_charge.paid = p;
                    lookUpPayment();
                    return;
                }
                if (live && now->idpaymentresult == p.idpaymentresult) {
                    done(QStringLiteral("%1의 결제가 호출 %2에 적용되어 있습니다.").arg(paymentName(p)).arg(m_iddrcall));
                    return;
                }
                offerCancelOfUnapplied(p, live ? std::nullopt : std::optional<int>(now->state));
            }});
        }, /*holdOnFailure=*/true);
    }

    // A charge no live call pays: cancelled at the gateway and on the server, never applied.
    // The branches' unused card payments tell whether a call took this one: listed, no call
    // did; not listed, a call holds it and nothing is to be cancelled.
    void findAmongUnused(const PaymentResult &p)
    {
        const auto unknown = [this, p] {
            wait([this, p] {
                ask(QStringLiteral("%1의 결제가 호출에 적용되었는지 확인하지 못했습니다.\n다시 "
                                   "조회하시겠습니까?")
                        .arg(paymentName(p)),
                    [this, p] { findAmongUnused(p); });
            });
        };
        m_host.commands().getUnusedCardPaymentItems(
            m_host.signedInState().callableBranchIds(),
            replyTo(ReplyRoad{
                .receiver = this,
                .onData =
                    [this, p, unknown](const CommandReply &reply) {
                        const auto items = readUnusedCardPaymentItems(reply);
                        if (!items) {
                            unknown();
                            return;
                        }
                        for (const UnusedCardPaymentItem &item : *items)
                            if (item.idpaymentresult == p.idpaymentresult) {
                                offerCancelOfUnapplied(p, std::nullopt);
                                return;
                            }
                        findCallCarrying(p);
                    },
                .onRefused = [unknown](const CommandReply &) { unknown(); },
                .onNoReply = unknown}));
    }

    // Not among the unused, whose list covers recent days only: let go only once a call that
    // carries it is found among the calls since it was charged.
    void findCallCarrying(const PaymentResult &p)
    {
        const auto notFound = [this, p](const QString &why) {
            wait([this, p, why] {
                ask(QStringLiteral("%1의 결제가 최근 미사용 결제 목록에 없으나 %2\n다시 조회하시겠습니까?")
                        .arg(paymentName(p), why),
                    [this, p] { findAmongUnused(p); });
            });
        };
        const auto unread = [notFound] { notFound(QStringLiteral("이 결제가 적용된 호출을 조회하지 못했습니다.")); };
        // The server lists calls by its own dates, which this PC's, or the server's Date, may
        // miss by days: the days around every clock at the charge (the time since it, counted
        // on this PC, back from each clock now) and now, read as the look-up of a lost
        // registration reads them, with the day the payment's own record names, the server's
        // own day at the charge.
        const QDateTime now = m_host.now();
        const QDateTime since = m_since.isValid() ? std::min(m_since, now) : now;
        call_editor::DeskClocks charged = call_editor::deskClocks(m_host);
        charged.pc = since.date();
        if (const std::optional<QDateTime> server = m_host.serverNow())
            charged.date = server->addSecs(-since.secsTo(now)).date();
        const QDateTime recorded = DrCallItem::serverTime(p.regdate);
        charged.written = recorded.isValid() ? std::optional(recorded) : std::nullopt;
        call_editor::lookUpCallsSince(
            m_host, this, m_host.signedInState().callableBranchIds(), charged, {},
            [this, p, notFound](const call_editor::LookedUp &found) {
                if (const std::optional<int> iddrcall = call_editor::paidRegistrationIn(found.rows, p.idpaymentresult)) {
                    // The registration it rode, left unknown, is that call.
                    m_host.signedInState().registeredCalls.insert(*iddrcall);
                    std::optional<DrCallItem> row;
                    for (const DrCallItem &r : found.rows)
                        if (r.iddrcall == *iddrcall)
                            row = r;
                    UnknownRegistrations::endCarrying(p.idpaymentresult, *iddrcall, std::move(row));
                    done(QStringLiteral("%1의 결제는 호출 %2에 적용되어 있습니다.").arg(paymentName(p)).arg(*iddrcall));
                    return;
                }
                notFound(QStringLiteral("이 결제가 적용된 호출을 찾지 못했습니다."));
            },
            unread);
    }

    // The call holds another payment than the one the charge was to replace: the charge
    // stays held beside it, named with it (its record read for its approval number); asked
    // again, the call is read again first.
    void offerCancelBesidePaid(const PaymentResult &p, int onCall)
    {
        namePayment(
            m_host, onCall,
            {this, [this, p](const QString &paidName) {
                 m_waiting = [this] { lookUpPayment(); };
                 ask(QStringLiteral("%1의 결제가 호출 %2에 적용되지 않았습니다. "
                                    "고객의 카드는 결제되었습니다.\n"
                                    "호출 %2에는 그사이 다른 결제가 적용되었습니다: %3\n"
                                    "적용하면 그 결제가 호출에서 빠지므로 적용하지 않았습니다.\n"
                                    "결제사에서 %1의 결제를 취소하시겠습니까?")
                         .arg(paymentName(p))
                         .arg(m_iddrcall)
                         .arg(paidName),
                     [this, p] {
                         gatewayCancel(p, true, false, [this] { done(kPaymentCancelledText); });
                     });
             }});
    }

    // callState: the state of a call no longer served, or cardNow: the call's card share,
    // when it is why the charge was not applied.
    void offerCancelOfUnapplied(const PaymentResult &p, std::optional<int> callState,
                                std::optional<int> cardNow = std::nullopt)
    {
        wait([this, p, callState, cardNow] {
            QString where = QStringLiteral("호출에 적용되어 있지 않습니다");
            if (callState)
                where = QStringLiteral("호출 %1은(는) %2").arg(m_iddrcall).arg(notPayableText(*callState));
            else if (cardNow)
                where = QStringLiteral("호출 %1의 카드 금액이 %2원으로 바뀌어 적용하지 않았습니다")
                            .arg(m_iddrcall)
                            .arg(formatNumber(0, double(*cardNow)));
            ask(QStringLiteral("%1의 결제가 남아 있으나 %2.\n결제사에서 결제를 취소하시겠습니까?").arg(paymentName(p), where),
                [this, p] { gatewayCancel(p, true, false, [this] { done(kPaymentCancelledText); }); });
        });
    }

    // Holding -------------------------------------------------------------------------

    // False when the journal could not take it: the caller stops before money moves.
    bool hold(const PaymentResult &p, const QString &stepName)
    {
        m_heldPayment = p;
        m_held = true;
        HeldDetail detail = HeldDetail::of(m_iddrcall, m_charge.idpayment, stepName);
        detail.refund = m_refunding;
        // Until the call holds the charge, the payment it replaces goes in the same entry.
        if (stepName == step::payCard && m_charge.earlierIdpaymentresult != p.idpaymentresult)
            detail.replaces = m_charge.earlierIdpaymentresult;
        m_step = stepName;
        HeldPayments::describe(m_holder, detail);
        DataHome::holdCardPayment(m_holder, heldOf(p));
        emit m_owner.heldChanged();
        return HeldPayments::lastWriteOk();
    }

    void journalFailed(std::function<void()> retry)
    {
        wait([this, retry] {
            m_host.askYesNo(QStringLiteral("%1\n%2\n%3").arg(kJournalFailedText, heldName(), kRetryText),
                            {this, [retry] { retry(); }}, {this, [this] { offerByHand(); }});
        });
    }

    // A cancel whose gateway step the operator can confirm by hand: the server's record is
    // then made to agree with the write the chain would have sent after "0000".
    bool cancelConfirmableByHand() const
    {
        return m_heldPayment && m_heldPayment->idpaymentresult != 0
               && (m_step == step::gatewayCancel || m_step == step::record || m_step == step::settle
                   || ((m_step == step::callGatewayCancel || m_step == step::callCancel) && m_iddrcall != 0));
    }

    // The operator's last way out: what the gateway shows, confirmed by hand.
    void offerByHand()
    {
        if (!m_held)
            return;
        if (cancelConfirmableByHand()) {
            m_host.askYesNo(QStringLiteral("결제사 관리 화면에서 %1의 결제가 취소된 것을 직접 확인하셨습니까?\n"
                                           "'네'를 누르면 서버 기록을 취소로 맞추고 이 결제의 처리를 마칩니다.")
                                .arg(heldName()),
                            {this, [this] { cancelConfirmedByHand(); }});
            return;
        }
        m_host.askYesNo(QStringLiteral("결제사 관리 화면에서 %1의 결제 상태를 직접 확인하셨습니까?\n"
                                       "'네'를 누르면 확인한 것으로 기록하고 이 결제의 처리를 마칩니다.")
                            .arg(heldName()),
                        {this, [this] { settleByHand(); }});
    }

    // The gateway shows it cancelled: the write the chain owed follows; the hold goes only
    // once the server agrees, and is then noted as settled by hand.
    void cancelConfirmedByHand()
    {
        const PaymentResult p = *m_heldPayment;
        m_byHand = QStringLiteral("결제사에서 취소 직접 확인");
        if (m_step == step::callGatewayCancel || m_step == step::callCancel)
            sendCallCancel(p);
        else
            recordCancel(p, [this] { done(kPaymentCancelledText); });
    }

    void settleByHand(const QString &what = QStringLiteral("결제사에서 직접 확인"))
    {
        if (m_replaced != 0) {
            m_byHand = what;
            finish();
            return;
        }
        if (!HeldPayments::settleByHand(m_holder, what)) {
            m_host.alert(kJournalFailedText);
            return;
        }
        m_held = false;
        m_heldPayment.reset();
        m_waiting = {};
        emit m_owner.heldChanged();
        m_owner.ended(this);
    }

    void release()
    {
        m_waiting = {};
        if (!m_held)
            return;
        m_held = false;
        m_heldPayment.reset();
        // The server agrees; the journal keeps that the operator confirmed the gateway.
        if (!m_byHand.isEmpty() && !HeldPayments::settleByHand(m_holder, m_byHand))
            qWarning() << "the by-hand settlement could not be noted in the payment journal";
        DataHome::releaseCardPayment(m_holder);
        emit m_owner.heldChanged();
    }

    // A question the run waits on; resolve() asks it again after a "no".
    void wait(std::function<void()> question)
    {
        m_waiting = question;
        question();
    }

    // A yes/no whose "no" leaves the run waiting, after offering the by-hand way out.
    void ask(const QString &text, std::function<void()> yes)
    {
        m_host.askYesNo(text, {this, [yes] { yes(); }}, {this, [this] { offerByHand(); }});
    }

    void done(const QString &notice)
    {
        if (!notice.isEmpty())
            m_host.notice(notice);
        finish();
    }

    void finish()
    {
        // A restarted charge is settled; the payment it was to replace comes next.
        if (const int earlier = std::exchange(m_replaced, 0); earlier != 0) {
            takeUpReplaced(earlier);
            return;
        }
        release();
        m_owner.ended(this);
    }

    CallMoney &m_owner;
    ScreenHost &m_host;
    PaymentCancel m_cancel;
    Callback<int> m_changed;
    const quint64 m_holder;
    int m_iddrcall = 0;
    Charge m_charge;
    Callback<PaidCallValues> m_applied;
    bool m_held = false;
    bool m_refunding = false;
    std::optional<PaymentResult> m_heldPayment;
    std::function<void()> m_waiting;
    QString m_step;   // what the hold waits on
    int m_replaced = 0; // a restarted charge's replaced payment, settled once the charge is
    QDateTime m_since;  // when a restarted hold was first taken
    QString m_byHand; // set once the operator confirmed the gateway's side by hand
};

CallMoney::CallMoney(ScreenHost &host, Gateway gateway, CallLookup lookup, QObject *parent)
    : QObject(parent), m_host(host), m_gateway(std::move(gateway)), m_lookup(std::move(lookup))
{
    // Holds no screen works on show here too, so they always have a way out.
    connect(&DataHome::events(), &DataHomeEvents::pendingCardPaymentChanged, this, &CallMoney::heldChanged);
}

// A held payment stays held when its screen ends: only the operator lets it go. Its runs
// leave their holds to the next screen, and no one hears of it from a half-gone owner.
CallMoney::~CallMoney()
{
    blockSignals(true);
    m_runs.clear();
}

CallMoney::Run *CallMoney::newRun(Callback<int> changed)
{
    m_runs.push_back(std::make_unique<Run>(*this, std::move(changed)));
    return m_runs.back().get();
}

void CallMoney::ended(Run *run)
{
    for (auto it = m_runs.begin(); it != m_runs.end(); ++it) {
        if (it->get() == run) {
            it->release()->deleteLater();
            m_runs.erase(it);
            return;
        }
    }
}

bool CallMoney::settleFirst(int iddrcall, int idpaymentresult, quint64 except)
{
    if (const auto found = heldPaymentHolder(iddrcall, idpaymentresult, except)) {
        const quint64 holder = *found;
        const int call = iddrcall != 0 ? iddrcall : HeldPayments::detail(holder).iddrcall;
        const QString head = call != 0 ? QStringLiteral("호출 %1의 결제가 아직 처리되지 않았습니다.").arg(call)
                                       : QStringLiteral("이 결제가 아직 처리되지 않았습니다.");
        const QString text = head + u'\n' + HeldPayments::nameOf(holder);
        Run *own = nullptr;
        for (const auto &run : m_runs)
            if (run->holder() == holder)
                own = run.get();
        if (!own && !HeldPayments::detail(holder).orphan) {
            m_host.alert(text + QStringLiteral("\n이 결제를 처리하고 있는 화면에서 먼저 마치세요."));
            return true;
        }
        m_host.askYesNo(text + QStringLiteral("\n먼저 이 결제를 정리하시겠습니까?"),
                        {this, [this, holder] { resolveHolder(holder); }});
        return true;
    }
    return false;
}

void CallMoney::resolveHolder(quint64 holder)
{
    for (const auto &run : m_runs) {
        if (run->holder() == holder) {
            run->askAgain();
            return;
        }
    }
    const auto &held = DataHome::pendingCardPayments.value();
    const auto it = held.find(holder);
    if (it == held.end() || !HeldPayments::detail(holder).orphan)
        return;
    const DataHome::PendingCardPayment adopted = it->second;
    m_runs.push_back(std::make_unique<Run>(*this, Callback<int>{}, holder));
    m_runs.back()->recover(adopted, HeldPayments::detail(holder));
}

void CallMoney::refund(int iddrcall, int idpaymentresult, Callback<int> changed, Prepare prepare)
{
    if (!m_host.requireRight(StaffRight::manCall))
        return;
    if (settleFirst(iddrcall, idpaymentresult))
        return;
    confirmThen(m_host, this, QStringLiteral("환불 처리하시겠습니까?"), idpaymentresult, std::move(prepare),
                [this, iddrcall, changed](int id) { newRun(changed)->refund(iddrcall, id); });
}

void CallMoney::cancelCall(int iddrcall, int idpaymentresult, Callback<int> changed, Prepare prepare)
{
    if (!m_host.requireRight(StaffRight::manCall))
        return;
    if (settleFirst(iddrcall, idpaymentresult))
        return;
    confirmThen(m_host, this, QStringLiteral("취소 처리하시겠습니까?"), idpaymentresult, std::move(prepare),
                [this, iddrcall, changed](int id) { newRun(changed)->cancelCall(iddrcall, id); });
}

void CallMoney::applyPayment(const Charge &charge, Callback<PaidCallValues> applied, Callback<int> changed)
{
    // No right check here: the customer has paid already, the payment must reach the call.
    // Unless another chain holds it (its cancel is under way): that chain settles it.
    if (const auto other = heldPaymentHolder(0, charge.paid.idpaymentresult)) {
        m_host.alert(QStringLiteral("다른 화면에서 처리 중인 결제여서 호출 %1에 적용하지 않았습니다.\n%2")
                         .arg(charge.iddrcall)
                         .arg(HeldPayments::nameOf(*other)));
        return;
    }
    newRun(std::move(changed))->applyPayment(charge, std::move(applied));
}

void CallMoney::fetchPaymentResult(int idpaymentresult, Callback<PaymentResult> use)
{
    fetchPaymentRecord(m_host, idpaymentresult, "onGetPaymentResultReceived2", std::move(use));
}

QStringList CallMoney::heldApprovals() const
{
    QStringList all;
    for (const auto &run : m_runs)
        if (run->isHeld())
            all << run->heldName();
    for (const auto &[holder, held] : DataHome::pendingCardPayments.value())
        if (HeldPayments::detail(holder).orphan)
            all << HeldPayments::nameOf(holder);
    return all;
}

std::vector<quint64> CallMoney::heldHolders() const
{
    std::vector<quint64> all;
    for (const auto &run : m_runs)
        if (run->isHeld())
            all.push_back(run->holder());
    for (const auto &[holder, held] : DataHome::pendingCardPayments.value())
        if (HeldPayments::detail(holder).orphan)
            all.push_back(holder);
    return all;
}

bool CallMoney::hasHeld() const
{
    for (const auto &run : m_runs)
        if (run->isHeld())
            return true;
    return false;
}

void CallMoney::resolve()
{
    if (const auto holders = heldHolders(); !holders.empty())
        resolveHolder(holders.front());
}

bool CallMoney::mayLeave()
{
    if (!hasHeld())
        return true;
    m_host.alert(QStringLiteral("처리를 마치지 못한 결제가 있습니다.\n%1").arg(heldApprovals().join(u'\n')));
    return false;
}

} // namespace tavlin
