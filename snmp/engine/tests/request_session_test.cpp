/*
 * Tests the SNMP request session against a scripted loopback Responder and, in the last test,
 * against an snmpd started by Agent. Each test builds a target with agent_at, a GetRequest PDU of
 * system-group names and a Session that releases the session when it leaves scope. It then calls
 * request, request_packet or collect and checks three things: the result code, the bindings merged
 * back into the PDU, and the datagrams the responder recorded. answer() echoes each name as its
 * value, so expect_answered_in_order checks both content and order after fragments are merged.
 * Report lines go to a global list guarded by a mutex.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "responder.h"
#include "snmp_peer.h"
#include "snmp_test_util.h"
#include "snmpeng/diagnostics.h"
#include "snmpeng/request_session.h"

namespace {

using namespace snmptest;
using Clock = std::chrono::steady_clock;

// The time-out is generous: a request that is answered returns at once.
IVrsSnmpTarget* agent_at(const char* ip, uint16_t port, int version = 0, const char* community = "public",
                         int timeout = 2000, int retries = 0, unsigned max_size = 1472) {
  // The target is built with version, community and maximum message size; time-out and retries are
  // set afterwards, so a time-out of 2000 only delays tests whose request goes unanswered.
  IVrsSnmpTarget* t = target(version, community, max_size);
  t->set_timeout(timeout);
  t->set_retries(retries);
  IVrcAddress* a = nullptr;
  // A failed address creation is recorded as a test failure but does not stop the helper.
  EXPECT_EQ(vrc_create_ip_address(ip, port, &a), NVrcResult::eOk);
  t->set_address(a);
  // Later tests read the address back through t->get_address(), so the target keeps it after this
  // local reference is released.
  a->release();
  return t;
}

std::vector<const char*> system_names(size_t n) {
  // The table holds ten names, so n must be at most 10. Each name has the same length, which the
  // undecodable-bindings case depends on.
  static const char* names[] = {"1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.2.0", "1.3.6.1.2.1.1.3.0", "1.3.6.1.2.1.1.4.0",
                                "1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.6.0", "1.3.6.1.2.1.1.7.0", "1.3.6.1.2.1.1.8.0",
                                "1.3.6.1.2.1.11.1.0", "1.3.6.1.2.1.11.2.0"};
  return std::vector<const char*>(names, names + n);
}

// Each binding's value is the text of its name: the answer of answer().
void expect_answered_in_order(const IVrsPdu* pdu, const std::vector<const char*>& names) {
  const IVrsVarBindList* l = pdu->get_var_bind_list();
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->count(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    // Both the name and the echoed value must match position i, so a fragment merged out of place
    // fails here even when the count is right.
    EXPECT_EQ(text_of(l->get(i)->get_oid()), names[i]);
    EXPECT_EQ(text_of(l->get(i)->get_value()), names[i]);
  }
}

std::vector<size_t> sizes_of(const std::vector<Request>& requests) {
  std::vector<size_t> s;
  // Yields the binding count of each recorded datagram in arrival order, e.g. {10, 5, 3, 2, 5, 3,
  // 2} for the recursive split below.
  for (const Request& r : requests) s.push_back(r.names.size());
  return s;
}

// Every try sent the same datagram (same request id) again.
void expect_tries_of_one_datagram(const std::vector<Request>& seen, size_t tries) {
  ASSERT_EQ(seen.size(), tries);
  // The raw bytes are compared rather than the decoded fields, so a retry that was re-encoded with
  // a new request id would fail.
  for (const Request& r : seen) EXPECT_EQ(r.bytes, seen[0].bytes);
}

struct Session {
  // One session per test scope; operator-> forwards calls to it, and the destructor releases it.
  IVrsSnmpRequestSession* s = vrs_create_snmp_request_session();
  ~Session() { s->release(); }
  IVrsSnmpRequestSession* operator->() const { return s; }
};

TEST(RequestSession, RetriesResendTheSameDatagramAndThenTimeOut) {
  // A script with no replies leaves every try unanswered, but the responder still records each
  // datagram it receives.
  Responder silent([](const Request&, size_t) { return std::vector<Reply>{}; });
  // A time-out of 100 ms with 2 retries means 3 tries. Each try waits out its full 100 ms, so the
  // call should last at least 300 ms.
  IVrsSnmpTarget* t = agent_at("127.0.0.1", silent.port(), 0, "public", 100, 2);
  IVrsPdu* p = pdu(NVrsPdu::eGet, 0, system_names(1));
  Session session;
  auto t0 = Clock::now();
  EXPECT_EQ(session->request(p, t), NVrcResult::eTimeout);
  auto elapsed = Clock::now() - t0;
  // The lower bound of 295 ms rather than 300 leaves room for clock granularity; the upper bound
  // catches a session that waits far longer than its tries.
  EXPECT_GE(elapsed, std::chrono::milliseconds(295));
  EXPECT_LT(elapsed, std::chrono::seconds(3));
  // Three recorded datagrams with identical bytes show that retries resend the one encoded
  // message.
  expect_tries_of_one_datagram(silent.requests(), 3);
  p->release();
  t->release();
}

// Report lines from the session land here through collect_line while the sink is installed. The
// test reads them under the same lock.
std::mutex g_lines_mutex;
std::vector<std::string> g_lines;
// The first argument is ignored; only the text is kept.
void collect_line(int, const char* text) {
  std::lock_guard<std::mutex> lock(g_lines_mutex);
  g_lines.emplace_back(text);
}

Bytes with_request_id(const Request& r, int id) {
  // A copy of the request with another id, so answer() builds a well-formed response that belongs
  // to a different request.
  Request other = r;
  other.request_id = id;
  return answer(other);
}

TEST(RequestSession, OnlyTheAnswerFromTheAgentToThisRequestCounts) {
  // Each case is run twice: once with the noise followed by the real answer, which must win, and
  // once with the noise alone, which must give the code in alone.
  struct Case {
    const char* name;
    std::function<std::vector<Reply>(const Request&)> noise;
    NVrcResult::ECode alone;  // the result when only the noise comes
  };
  const Case cases[] = {
      {"stale answer to another request",
       [](const Request& r) { return std::vector<Reply>{{with_request_id(r, r.request_id - 1)}}; },
       NVrcResult::eOtherRequest},
      {"right id from another host",
       [](const Request& r) { return std::vector<Reply>{{answer(r), Reply::kOtherHost}}; }, NVrcResult::eTimeout},
      {"right id from another port of the agent's host",
       [](const Request& r) { return std::vector<Reply>{{answer(r), Reply::kOtherPort}}; }, NVrcResult::eTimeout},
      {"not SNMP", [](const Request&) { return std::vector<Reply>{{hex("01 02 03")}}; }, NVrcResult::eOtherRequest},
      {"right id, undecodable bindings",
       [](const Request& r) {
         Bytes b = answer(r);
         // The answer ends in the last binding's value: tag, one length byte, then the name text.
         // For a 17-character name the tag sits at size - 19. Using names.front() works because
         // both names have the same length.
         b[b.size() - 2 - static_cast<size_t>(r.names.front().size())] = 0x45;  // the value's tag
         return std::vector<Reply>{{b}};
       },
       NVrcResult::eUndecodable},
  };
  // Installed before the loop so that report lines from every case are collected. It is removed at
  // the end so later tests do not write into g_lines.
  vrs_set_report_sink(collect_line);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With then_real the agent also sends the true answer. Without it the session must settle on
    // the code the noise alone leads to.
    for (bool then_real : {true, false}) {
      Responder agent([&](const Request& r, size_t) {
        std::vector<Reply> replies = c.noise(r);
        if (then_real) {
          // The real answer carries community "other", so a response is accepted here even though
          // its community differs from the target's "public".
          replies.push_back({answer(r, 0, 0, "other")});
          replies.push_back({answer(r, 0, 0, "other")});  // a duplicate, ignored
        }
        return replies;
      });
      // A generous time-out when the real answer will come, since it returns at once. A short one
      // when only noise comes, so the time-out cases finish quickly.
      IVrsSnmpTarget* t = agent_at("127.0.0.1", agent.port(), 0, "public", then_real ? 2000 : 200);
      IVrcAddress* before = nullptr;
      // A copy of the address taken before the call, to show afterwards that no reply rewrote the
      // target.
      t->get_address()->clone(&before);
      IVrsPdu* p = pdu(NVrsPdu::eGet, 0, system_names(2));
      Session session;
      NVrcResult::ECode rc = session->request(p, t);
      if (then_real) {
        ASSERT_EQ(rc, NVrcResult::eOk);
        expect_answered_in_order(p, system_names(2));
        EXPECT_EQ(p->get_type(), NVrsPdu::eResponse);
      } else {
        // Replies from another host or port are passed over until the time-out, while a stale or
        // non-SNMP datagram from the agent ends the request with its own code.
        EXPECT_EQ(rc, c.alone);
      }
      // The answer never changes the target.
      EXPECT_TRUE(t->get_address()->equals(before));
      EXPECT_STREQ(t->community_view()->get_community(), "public");
      EXPECT_EQ(t->get_version(), 0);
      // Exactly one datagram per run: neither noise, a duplicate nor a rejected reply causes a
      // resend, because retries default to 0.
      EXPECT_EQ(agent.requests().size(), 1u);
      before->release();
      p->release();
      t->release();
    }
  }
  vrs_set_report_sink(nullptr);
  std::lock_guard<std::mutex> lock(g_lines_mutex);
  // rfind at position 0 is a prefix test: at least one collected line must begin with this text,
  // which the stale-answer case produces.
  EXPECT_NE(std::find_if(g_lines.begin(), g_lines.end(),
                         [](const std::string& l) { return l.rfind("request id not match. sended packet[", 0) == 0; }),
            g_lines.end());
}

TEST(RequestSession, LongAnswersAreReadWhole) {
  // An answer of about 6000 bytes, well past the usual 2048-byte buffer.
  std::string big(6000, 'z');
  Responder agent([&](const Request& r, size_t) {
    IVrsPdu* p = vrs_create_pdu();
    p->set_type(NVrsPdu::eResponse);
    p->set_request_id(r.request_id);
    // The responder encodes with a version 1 target and a maximum size of 65535, so the 6000-byte
    // value fits in one datagram.
    p->add(oid(r.names[0].c_str()), vrc_create_asn_value(big.c_str(), NVrcAsnValue::eOctetString));
    IVrsSnmpTarget* t = target(1, "public", 65535);
    Bytes b = encode(p, t);
    t->release();
    p->release();
    return std::vector<Reply>{{b}};
  });
  IVrsSnmpTarget* t = agent_at("127.0.0.1", agent.port(), 1);
  IVrsPdu* p = pdu(NVrsPdu::eGet, 0, system_names(1));
  Session session;
  ASSERT_EQ(session->request(p, t), NVrcResult::eOk);
  // The whole 6000-character value must come back, not a truncated prefix.
  EXPECT_EQ(text_of(p->get_var_bind_list()->get(0)->get_value()), big);
  p->release();
  t->release();
}

TEST(RequestSession, TooBigSplitsRecursivelyAndMergesInOrder) {
  // The agent takes at most three bindings per request.
  Responder agent([](const Request& r, size_t) {
    // Any request of more than three bindings is answered with error status 1 and index 0, which
    // makes the session halve the request and try again.
    return std::vector<Reply>{{r.names.size() > 3 ? answer(r, 1, 0) : answer(r)}};
  });
  IVrsSnmpTarget* t = agent_at("127.0.0.1", agent.port());
  std::vector<const char*> names = system_names(10);
  IVrsPdu* p = pdu(NVrsPdu::eGet, 0, names);
  Session session;
  ASSERT_EQ(session->request(p, t), NVrcResult::eOk);
  expect_answered_in_order(p, names);
  EXPECT_EQ(p->get_error_status(), 0);
  std::vector<Request> seen = agent.requests();
  // Trace: 10 is refused, so it is split into 5 and 5. The first 5 is refused and split into 3 and
  // 2, both answered. The second 5 follows the same way. The first half takes the larger share,
  // and each half is finished before the next starts.
  EXPECT_EQ(sizes_of(seen), (std::vector<size_t>{10, 5, 3, 2, 5, 3, 2}));
  std::set<int> ids;
  for (const Request& r : seen) ids.insert(r.request_id);
  EXPECT_EQ(ids.size(), seen.size()) << "every fragment has its own request id";
  // The first datagram is the unsplit PDU, sent with the PDU's own id; the fragments get new ids
  // and the PDU keeps its original one.
  EXPECT_EQ(p->get_request_id(), seen[0].request_id) << "the PDU keeps its own id";
  p->release();
  t->release();
}

TEST(RequestSession, TooBigThatCannotBeSplitKeepsTheBindings) {
  // Every request is refused, so splitting can never succeed.
  Responder agent([](const Request& r, size_t) { return std::vector<Reply>{{answer(r, 1, 0)}}; });
  IVrsSnmpTarget* t = agent_at("127.0.0.1", agent.port());
  std::vector<const char*> names = system_names(2);
  IVrsPdu* p = pdu(NVrsPdu::eGet, 0, names);
  Session session;
  EXPECT_EQ(session->request(p, t), NVrcResult::eCannotSplit);
  // 2 is split into 1 and 1. The first single binding is refused again and cannot be split, so the
  // call stops before the second half is sent.
  EXPECT_EQ(sizes_of(agent.requests()), (std::vector<size_t>{2, 1}));
  // On eCannotSplit the PDU still holds its original bindings in their original order.
  ASSERT_EQ(p->get_var_bind_list()->count(), 2u);
  EXPECT_EQ(text_of(p->get_var_bind_list()->get(0)->get_oid()), names[0]);
  EXPECT_EQ(text_of(p->get_var_bind_list()->get(1)->get_oid()), names[1]);
  p->release();
  t->release();
}

TEST(RequestSession, ErrorOfAFragmentPointsIntoTheWholeRequest) {
  struct Case {
    int status, index;
    int merged_index;
  };
  // Each case is {status, index in the second fragment, expected index in the merged PDU}. The
  // second fragment starts after the first five bindings, so index 1 maps to 6 and 5 maps to 10.
  // Index 0 names no binding and stays 0.
  const Case cases[] = {{2, 1, 6}, {2, 5, 10}, {5, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Two fragments of five; the second answers with an error.
    Responder agent([&](const Request& r, size_t nth) {
      // More than five bindings are refused, so the ten split exactly into two fragments of five.
      if (r.names.size() > 5) return std::vector<Reply>{{answer(r, 1, 0)}};
      // nth counts recorded requests from zero: 0 is the refused ten, 1 the first fragment, 2 the
      // second fragment.
      return std::vector<Reply>{{nth == 2 ? answer(r, c.status, c.index) : answer(r)}};
    });
    IVrsSnmpTarget* t = agent_at("127.0.0.1", agent.port());
    IVrsPdu* p = pdu(NVrsPdu::eGet, 0, system_names(10));
    Session session;
    // A fragment's error status is not a failure of the call: the result is eOk and the error is
    // carried in the merged PDU.
    ASSERT_EQ(session->request(p, t), NVrcResult::eOk);
    EXPECT_EQ(p->get_error_status(), c.status);
    EXPECT_EQ(p->get_error_index(), c.merged_index);
    EXPECT_EQ(p->get_var_bind_list()->count(), 10u);
    p->release();
    t->release();
  }
}

TEST(RequestSession, MessagesLargerThanTheMaximumSizeAreFragmented) {
  Responder agent([](const Request& r, size_t) { return std::vector<Reply>{{answer(r)}}; });
  struct Case {
    const char* name;
    size_t bindings;
    unsigned max_size;
    NVrcResult::ECode rc;
    std::vector<size_t> sent;
  };
  // A binding takes 14 bytes; one in a message 40, two 54, three 68.
  const Case cases[] = {
      {"7 with room for 3 bindings: parts of 3, 2, 2 (3 again split)", 7, 55, NVrcResult::eOk, {2, 1, 2, 2}},
      {"one binding that fits while the message does not", 1, 30, NVrcResult::eCannotSplit, {}},
      {"not even one binding fits", 3, 10, NVrcResult::eTooLarge, {}},
      {"room for everything", 3, 1472, NVrcResult::eOk, {3}},
  };
  // The responder is shared by all cases, so each case compares only the datagrams recorded after
  // the previous one.
  size_t seen_before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IVrsSnmpTarget* t = agent_at("127.0.0.1", agent.port(), 0, "public", 2000, 0, c.max_size);
    std::vector<const char*> names = system_names(c.bindings);
    IVrsPdu* p = pdu(NVrsPdu::eGet, 0, names);
    Session session;
    // Splitting by size happens before sending. With room for two bindings, the 7 are cut into 3,
    // 2 and 2, and the 3 is cut again into 2 and 1, so nothing oversized is sent.
    EXPECT_EQ(session->request(p, t), c.rc);
    std::vector<Request> seen = agent.requests();
    // For the two failing cases the expected list is empty, because the size check rejects the
    // message before any datagram leaves.
    EXPECT_EQ(sizes_of(std::vector<Request>(seen.begin() + static_cast<std::ptrdiff_t>(seen_before), seen.end())),
              c.sent);
    seen_before = seen.size();
    if (c.rc == NVrcResult::eOk) {
      expect_answered_in_order(p, names);
    } else {
      // On a size failure the PDU keeps all its bindings untouched.
      EXPECT_EQ(p->get_var_bind_list()->count(), c.bindings) << "the bindings stay";
    }
    p->release();
    t->release();
  }
}

TEST(RequestSession, NoTryOrNoTimeSendsNothingAndNeverSucceeds) {
  Responder agent([](const Request& r, size_t) { return std::vector<Reply>{{answer(r)}}; });
  // A time-out of 0 or less, or retries below 0, leave no try to make. Even time-out 0 with
  // retries 0 sends nothing.
  const std::pair<int, int> cases[] = {{-1, 0}, {0, -1}, {0, 0}, {-5, 100}};  // timeout, retries
  for (auto [timeout, retries] : cases) {
    SCOPED_TRACE(timeout);
    IVrsSnmpTarget* t = agent_at("127.0.0.1", agent.port(), 0, "public", timeout, retries);
    IVrsPdu* p = pdu(NVrsPdu::eGet, 0, system_names(1));
    Session session;
    EXPECT_EQ(session->request(p, t), NVrcResult::eTimeout);
    p->release();
    t->release();
  }
  // Checked once after all cases: across the four cases the responder received nothing at all.
  EXPECT_TRUE(agent.requests().empty());
}

TEST(RequestSession, BadArguments) {
  Session session;
  IVrsPdu* p = pdu(NVrsPdu::eGet, 0, system_names(1));
  // A target without an address is one of the bad-argument cases below.
  IVrsSnmpTarget* no_address = target(0, "public");
  EXPECT_EQ(session->request(nullptr, no_address), NVrcResult::eBadArgument);
  EXPECT_EQ(session->request(p, nullptr), NVrcResult::eBadArgument);
  EXPECT_EQ(session->request(p, no_address), NVrcResult::eBadArgument);
  EXPECT_EQ(session->request_packet(nullptr), NVrcResult::eBadArgument);
  IVrsList* list = nullptr;
  EXPECT_EQ(session->collect(p, no_address, &list), NVrcResult::eBadArgument);
  EXPECT_EQ(session->collect_packet(nullptr, &list), NVrcResult::eBadArgument);
  // unsupported reports eNotSupported even for all-null arguments.
  EXPECT_EQ(session->unsupported(nullptr, nullptr, nullptr, nullptr), NVrcResult::eNotSupported);
  IVrcAddress* ipx = nullptr;
  ASSERT_EQ(vrc_create_ipx_address("0000000A:00001B2C3D4E", 0x900F, &ipx), NVrcResult::eOk);
  // Giving the target an IPX address turns the bad-argument case into an unsupported one.
  no_address->set_address(ipx);
  EXPECT_EQ(session->request(p, no_address), NVrcResult::eNotSupported) << "no IPX sockets on this system";
  ipx->release();
  no_address->release();
  p->release();
}

TEST(RequestSession, RequestPacketPutsPduAndTargetBack) {
  Responder agent([](const Request& r, size_t) { return std::vector<Reply>{{answer(r)}}; });
  IVrsSnmpPacket* packet = vrs_create_snmp_packet();
  // The PDU and target are handed to the packet, and only the packet is released at the end.
  packet->set_pdu(pdu(NVrsPdu::eGet, 0, system_names(3)));
  packet->set_target(agent_at("127.0.0.1", agent.port()));
  Session session;
  ASSERT_EQ(session->request_packet(packet), NVrcResult::eOk);
  expect_answered_in_order(packet->get_pdu(), system_names(3));
  // After the exchange the packet still holds a target alongside the answered PDU.
  ASSERT_NE(packet->get_target(), nullptr);
  packet->release();
}

TEST(RequestSession, BroadcastCollectsEveryAgentOnce) {
  // Agents on three loopback addresses stand in for hosts of one network:
  // the socket kit sends a broadcast to each of them.
  ASSERT_EQ(vrc_set_broadcast_addresses("127.0.0.2,127.0.0.3,127.0.0.4"), NVrcResult::eOk);
  auto twice = [](const Request& r, size_t) {
    // Each agent answers twice from its own socket and once from another port. The list must still
    // name each agent once, at the port it listens on.
    return std::vector<Reply>{{answer(r)}, {answer(r)}, {answer(r), Reply::kOtherPort}};
  };
  Responder first(twice, "127.0.0.2");
  // The second and third agents bind the first agent's port on other addresses. Port 0 here would
  // mean the bind failed.
  Responder second(twice, "127.0.0.3", first.port());
  Responder third(twice, "127.0.0.4", first.port());
  ASSERT_NE(second.port(), 0);
  ASSERT_NE(third.port(), 0);
  // A collect waits out the whole try: long enough for agents on a loaded machine.
  IVrsSnmpTarget* t = agent_at("255.255.255.255", first.port(), 1, "public", 1000, 0);
  IVrsPdu* p = pdu(NVrsPdu::eGet, 0, system_names(1));
  Session session;
  IVrsList* list = nullptr;
  ASSERT_EQ(session->collect(p, t, &list), NVrcResult::eOk);
  std::set<std::string> from;
  IVrsList::Iterator* it = list->begin();
  // get returns null past the last item, which ends the loop; the iterator is freed after it.
  for (void* item; (item = list->get(it)) != nullptr; list->next(it)) {
    auto* packet = static_cast<IVrsSnmpPacket*>(item);
    from.insert(address_text(packet->get_target()->get_address()));
    expect_answered_in_order(packet->get_pdu(), system_names(1));
  }
  list->free_iterator(it);
  std::string port = std::to_string(first.port());
  // Entries are compared as "address:port" text, so a reply from the other port would show up as
  // an extra entry.
  EXPECT_EQ(from, (std::set<std::string>{"127.0.0.2:" + port, "127.0.0.3:" + port, "127.0.0.4:" + port}));
  EXPECT_EQ(list->size(), 3u);
  list->release();

  // Retries -1: nothing is sent, the list is empty.
  t->set_retries(-1);
  ASSERT_EQ(session->collect(p, t, &list), NVrcResult::eOk);
  EXPECT_EQ(list->size(), 0u);
  list->release();
  // Only the first collect reached the agent, so the retries -1 collect sent nothing.
  EXPECT_EQ(first.requests().size(), 1u);

  // A request to the broadcast address takes the first agent's answer.
  t->set_retries(0);
  // request to a broadcast address ends with the first matching answer instead of waiting for the
  // others.
  ASSERT_EQ(session->request(p, t), NVrcResult::eOk);
  expect_answered_in_order(p, system_names(1));
  vrc_set_broadcast_addresses(nullptr);
  p->release();
  t->release();
}

// Every try of a collection sends the one message again and waits out its
// time-out; an agent that answers each try is still listed once.
TEST(RequestSession, CollectMakesEveryTryAndListsEachAgentOnce) {
  Responder agent([](const Request& r, size_t) { return std::vector<Reply>{{answer(r)}}; });
  // A time-out of 150 ms with 2 retries gives 3 tries, and each one is waited out even though the
  // agent answers at once.
  IVrsSnmpTarget* t = agent_at("127.0.0.1", agent.port(), 0, "public", 150, 2);
  IVrsPdu* p = pdu(NVrsPdu::eGet, 0, system_names(1));
  Session session;
  IVrsList* list = nullptr;
  ASSERT_EQ(session->collect(p, t, &list), NVrcResult::eOk);
  EXPECT_EQ(list->size(), 1u);
  list->release();
  expect_tries_of_one_datagram(agent.requests(), 3);
  p->release();
  t->release();
}

TEST(RequestSession, CollectOverIpxKeepsOneNetwork) {
  IVrcAddress* ip = nullptr;
  vrc_create_ip_address("127.0.0.1", 161, &ip);
  struct Case {
    const char* target;
    const char* sender;
    bool kept;
  };
  // Each case is {target, sender, kept}. With a node address of all F the target accepts senders
  // on its own network number. A target network of 00000000 accepts a sender on any network.
  const Case cases[] = {
      {"0000000A:FFFFFFFFFFFF", "0000000A:00001B2C3D4E", true},
      {"0000000A:FFFFFFFFFFFF", "0000000B:00001B2C3D4E", false},
      {"00000000:FFFFFFFFFFFF", "0000000B:00001B2C3D4E", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sender);
    IVrcAddress* to = nullptr;
    IVrcAddress* from = nullptr;
    ASSERT_EQ(vrc_create_ipx_address(c.target, 0x900F, &to), NVrcResult::eOk);
    ASSERT_EQ(vrc_create_ipx_address(c.sender, 0x900F, &from), NVrcResult::eOk);
    EXPECT_EQ(vrs_collect_accepts(to, from), c.kept);
    // When the target is an IP address, the sender's network does not matter.
    EXPECT_TRUE(vrs_collect_accepts(ip, from)) << "over IP every sender";
    to->release();
    from->release();
  }
  ip->release();
}

// snmpInBadCommunityNames.0 of the agent.
uint32_t bad_communities(Session& session, const Agent& agent) {
  // Version 1 and one retry, so that a single lost datagram does not fail the count.
  IVrsSnmpTarget* t = agent_at("127.0.0.1", agent.port(), 1, "public", 2000, 1);
  IVrsPdu* p = pdu(NVrsPdu::eGet, 0, {"1.3.6.1.2.1.11.4.0"});
  EXPECT_EQ(session->request(p, t), NVrcResult::eOk);
  uint32_t n = p->get_var_bind_list()->get(0)->get_value()->get_uint32();
  p->release();
  t->release();
  return n;
}

TEST(RequestSessionAgainstSnmpd, GetNextBulkSetTimeOutAndFragments) {
  Agent agent;
  // Fails with kNeedsNetSnmp when snmpd is missing or never answered.
  ASSERT_TRUE(agent.ready()) << kNeedsNetSnmp;
  Session session;
  IVrsSnmpTarget* t = agent_at("127.0.0.1", agent.port(), 1, "public", 2000, 1);

  IVrsPdu* get = pdu(NVrsPdu::eGet, 0, system_names(3));
  ASSERT_EQ(session->request(get, t), NVrcResult::eOk);
  EXPECT_EQ(text_of(get->get_var_bind_list()->get(0)->get_value()), Agent::kDescr);
  EXPECT_EQ(text_of(get->get_var_bind_list()->get(1)->get_value()), Agent::kObjectId);
  EXPECT_EQ(get->get_var_bind_list()->get(2)->get_value()->type(), NVrcAsnValue::eTimeTicks);
  get->release();

  IVrsPdu* next = pdu(NVrsPdu::eGetNext, 0, {"1.3.6.1.2.1.1"});
  ASSERT_EQ(session->request(next, t), NVrcResult::eOk);
  EXPECT_EQ(text_of(next->get_var_bind_list()->get(0)->get_oid()), "1.3.6.1.2.1.1.1.0");
  next->release();

  IVrsPdu* bulk = pdu(NVrsPdu::eGetBulk, 0, {"1.3.6.1.2.1.1"});
  // For GetBulk the error-index field carries max-repetitions, so 4 bindings come back, walking
  // from the system group's first object to its fourth.
  bulk->set_error_index(4);  // max-repetitions
  ASSERT_EQ(session->request(bulk, t), NVrcResult::eOk);
  ASSERT_EQ(bulk->get_var_bind_list()->count(), 4u);
  EXPECT_EQ(text_of(bulk->get_var_bind_list()->get(3)->get_oid()), "1.3.6.1.2.1.1.4.0");
  bulk->release();

  // Set with the writable community, then read it back.
  IVrsSnmpTarget* writer = agent_at("127.0.0.1", agent.port(), 1, "private", 2000, 1);
  IVrsPdu* set = vrs_create_pdu();
  set->set_type(NVrsPdu::eSet);
  set->add(oid("1.3.6.1.2.1.1.4.0"), vrc_create_asn_value("ops@example.org", NVrcAsnValue::eOctetString));
  ASSERT_EQ(session->request(set, writer), NVrcResult::eOk);
  EXPECT_EQ(set->get_error_status(), 0);
  set->release();
  IVrsPdu* contact = pdu(NVrsPdu::eGet, 0, {"1.3.6.1.2.1.1.4.0"});
  ASSERT_EQ(session->request(contact, t), NVrcResult::eOk);
  EXPECT_EQ(text_of(contact->get_var_bind_list()->get(0)->get_value()), "ops@example.org");
  contact->release();

  // A wrong community: no answer, the time-out code after retries + 1 tries.
  uint32_t before = bad_communities(session, agent);
  // An agent that answers nothing to a wrong community leads to 3 tries (2 retries + 1) of 150 ms
  // each, then eTimeout.
  IVrsSnmpTarget* wrong = agent_at("127.0.0.1", agent.port(), 1, "wrong", 150, 2);
  IVrsPdu* refused = pdu(NVrsPdu::eGet, 0, system_names(1));
  EXPECT_EQ(session->request(refused, wrong), NVrcResult::eTimeout);
  // The agent's bad-community counter rises by one for each try, showing that all three datagrams
  // arrived.
  EXPECT_EQ(bad_communities(session, agent) - before, 3u);
  refused->release();
  wrong->release();

  // A maximum message size that forces fragments still brings every binding, in order.
  IVrsSnmpTarget* small = agent_at("127.0.0.1", agent.port(), 1, "public", 2000, 1, 120);
  std::vector<const char*> names = system_names(10);
  IVrsPdu* many = pdu(NVrsPdu::eGet, 0, names);
  ASSERT_EQ(session->request(many, small), NVrcResult::eOk);
  ASSERT_EQ(many->get_var_bind_list()->count(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(text_of(many->get_var_bind_list()->get(i)->get_oid()), names[i]);
    // A null value would mean a binding was lost in the merge rather than answered.
    EXPECT_NE(many->get_var_bind_list()->get(i)->get_value()->type(), NVrcAsnValue::eNull);
  }
  EXPECT_EQ(text_of(many->get_var_bind_list()->get(0)->get_value()), Agent::kDescr);
  many->release();
  small->release();
  writer->release();
  t->release();
}

}  // namespace
