korvath_add_test(channel_sync/hourly_sync_test)
korvath_add_test(channel_sync/sync_client_test)
korvath_add_test(channel_sync/sync_operation_test COST 10 PARTS
  relays "relaysAMessageAndConfirms relaysThroughTheProxy proxyModes proxyEarlyBytesComeFirst slowProxyHeadTimesOut
          proxyAnswersThatMeanDirect refusedRelayEndsAtOnce"
  control "controlFrames badOperationIdOpensNothing confirmationByStatus disconnectDuringTheStart disconnectDuringRelays
           controlSocketEnds secondStartIsRefused"
  limits "sixtyFourFrames ninthRelayWaitsForOneToEnd transferLimit fullTransferLimit textOnAStreamFails
          muteControlSocketTimesOut"
  stall "stalledMessengerKeepsTheStream"
  soak "soak")
korvath_add_test(channel_sync/sync_queue_test)
korvath_add_test(channel_sync/sync_socket_test)
korvath_add_test(channel_sync/sync_screen_test)
