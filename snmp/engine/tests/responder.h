// A scripted agent for the session tests: a loopback UDP socket on its own
// thread that answers each request with what the test's script returns,
// from its own socket or from another address.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "snmp_test_util.h"

namespace snmptest {

struct Request {
  Bytes bytes;
  int request_id = 0;
  int type = -1;
  int version = -1;
  std::vector<std::string> names;
};

struct Reply {
  enum From { kSelf, kOtherHost, kOtherPort };
  Bytes bytes;
  From from = kSelf;
};

class Responder {
 public:
  using Script = std::function<std::vector<Reply>(const Request&, size_t nth)>;
  // Binds ip:port (port 0: a free one) and answers with the script.
  explicit Responder(Script script, const char* ip = "127.0.0.1", uint16_t port = 0);
  ~Responder();
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  uint16_t port() const { return port_; }
  std::vector<Request> requests() const;

 private:
  void serve();

  Script script_;
  int fd_ = -1;
  int other_host_fd_ = -1;  // on 127.0.0.9
  int other_port_fd_ = -1;  // on ip, another port
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  std::thread thread_;
};

// A GetResponse to the request: same id, each binding's value the text of
// its name (so that merged answers show their order); status and index set.
Bytes answer(const Request& request, int status = 0, int index = 0, const char* community = "public");

}  // namespace snmptest
