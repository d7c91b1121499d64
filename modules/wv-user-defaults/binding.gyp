{
  # The flags, headers and macOS settings of every module, and the switch for
  # the test builds (wv_test_builds, off unless wv-build-addon --test-builds).
  'includes': ['frame/defaults.gypi'],
  'targets': [
    {
      'target_name': 'wv_user_defaults',
      'sources': ['src/bindings.cc', 'src/user-defaults.cc'],
      'conditions': [
        ['OS=="mac"', {
          'sources': ['src/user-defaults_mac.mm'],
          'link_settings': {'libraries': ['$(SDKROOT)/System/Library/Frameworks/Foundation.framework']},
        }],
        ['OS=="linux"', {'sources': ['src/user-defaults_linux.cc']}],
      ],
    },
  ],
  'conditions': [
    ['wv_test_builds==1', {
      'targets': [
        {
          'target_name': 'wv_user_defaults_scripted',
          'sources': ['src/bindings.cc', 'src/user-defaults.cc', 'src/user-defaults_scripted.cc'],
        },
      ],
    }],
  ],
}
