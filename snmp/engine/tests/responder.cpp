#include "responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace snmptest {

namespace {

int bound_socket(const char* ip, uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  ::inet_pton(AF_INET, ip, &sa.sin_addr);
  // On a failed bind the socket is closed and -1 returned, which the constructor turns into port
  // 0.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

uint16_t port_of(int fd) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  return ntohs(sa.sin_port);
}

}  // namespace

Responder::Responder(Script script, const char* ip, uint16_t port) : script_(std::move(script)) {
  fd_ = bound_socket(ip, port);
  // Port 0 marks a failed bind; the broadcast test checks for it.
  port_ = fd_ >= 0 ? port_of(fd_) : 0;
  other_host_fd_ = bound_socket("127.0.0.9", 0);
  other_port_fd_ = bound_socket(ip, 0);
  // The serving thread starts only when the main socket is bound.
  if (fd_ >= 0) thread_ = std::thread([this] { serve(); });
}

Responder::~Responder() {
  // serve checks stop_ after each poll of at most 20 ms, so the join waits at most about that long
  // plus one pass of the script.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  for (int fd : {fd_, other_host_fd_, other_port_fd_}) {
    if (fd >= 0) ::close(fd);
  }
}

std::vector<Request> Responder::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void Responder::serve() {
  uint8_t buf[65536];
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    // The 20 ms poll time-out keeps the loop checking stop_ even when no datagram arrives.
    if (::poll(&p, 1, 20) != 1) continue;
    sockaddr_in from{};
    socklen_t from_len = sizeof from;
    ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
    if (n <= 0) continue;
    Request r;
    r.bytes.assign(buf, buf + n);
    NVrcResult::ECode rc = NVrcResult::eOk;
    // A datagram that does not decode is still recorded, with id 0, type -1, version -1 and no
    // names.
    IVrsSnmpPacket* packet = decode(r.bytes, &rc);
    if (rc == NVrcResult::eOk) {
      IVrsPdu* pdu = packet->get_pdu();
      r.request_id = pdu->get_request_id();
      r.type = pdu->get_type();
      r.version = packet->get_target()->get_version();
      for (size_t i = 0; i < pdu->get_var_bind_list()->count(); ++i) {
        r.names.push_back(text_of(pdu->get_var_bind_list()->get(i)->get_oid()));
      }
    }
    packet->release();
    size_t nth = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(r);
      // The zero-based index of this request among all recorded so far; scripts use it to answer a
      // particular fragment differently.
      nth = requests_.size() - 1;
    }
    for (const Reply& reply : script_(r, nth)) {
      // Replies marked kOtherHost or kOtherPort leave from the extra sockets to the same sender,
      // so the session sees the right bytes from the wrong address.
      int fd = reply.from == Reply::kSelf ? fd_ : reply.from == Reply::kOtherHost ? other_host_fd_ : other_port_fd_;
      ::sendto(fd, reply.bytes.data(), reply.bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), from_len);
    }
  }
}

Bytes answer(const Request& request, int status, int index, const char* community) {
  IVrsPdu* pdu = vrs_create_pdu();
  pdu->set_type(NVrsPdu::eResponse);
  pdu->set_request_id(request.request_id);
  pdu->set_error_status(status);
  pdu->set_error_index(index);
  for (const std::string& name : request.names) {
    pdu->add(oid(name.c_str()), vrc_create_asn_value(name.c_str(), NVrcAsnValue::eOctetString));
  }
  // A request that did not decode has version -1, so version 0 is used. The size limit of 65535
  // lets large answers encode.
  IVrsSnmpTarget* t = target(request.version < 0 ? 0 : request.version, community, 65535);
  Bytes bytes = encode(pdu, t);
  t->release();
  pdu->release();
  return bytes;
}

}  // namespace snmptest
