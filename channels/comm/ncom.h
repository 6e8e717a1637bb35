// The entry layer of the communication library: start with the network
// file and the own process name, connect the mesh, send typed messages to one
// peer or all, poll for received messages, and close.
#pragma once

#include <cstdint>

bool comm_winsock_startup();
bool ncom_is_initialised();
bool ncom_init(const char* directory, const char* network_file, const char* process_name);
bool ncom_set_options(bool on, uint8_t bits);
bool ncom_connect_all();
uint8_t ncom_send_to(int nickname, int kind, int type, const uint8_t* bytes, int length);
uint8_t ncom_send_all(int kind, int type, const uint8_t* bytes, int length);
bool ncom_poll();
int ncom_flush();
int ncom_wait();
void ncom_close();
void ncom_set_protocols(int cm, int qc, int fc, int ar, int ae);
int ncom_my_nickname();
