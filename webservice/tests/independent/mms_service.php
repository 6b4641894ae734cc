<?php
// The provider's MMSService, written from the contract alone on PHP's own SOAP stack, so the
// suite's client meets a server that shares none of its code and none of the simulator's.
//
// What the service remembers between requests (confirmation codes, uploads, sequence numbers,
// orders and the parameters of every call as PHP decoded them) lives in state.json in the
// state folder; the test reads it to see what the service understood.

declare(strict_types=1);

final class ServiceState
{
    private $lock;
    public array $data;

    public function __construct(private string $folder)
    {
        $this->lock = fopen($folder . '/state.lock', 'c');
        flock($this->lock, LOCK_EX);
        $text = @file_get_contents($folder . '/state.json');
        $this->data = $text === false ? [] : json_decode($text, true, 512, JSON_THROW_ON_ERROR);
        $this->data += ['codes' => [], 'uploads' => [], 'sequence' => 0, 'sequenceNumbers' => [],
            'orders' => [], 'calls' => []];
    }

    // Written through a temporary file so a reader never sees half a state.
    public function save(): void
    {
        $path = $this->folder . '/state.json';
        $text = json_encode($this->data, JSON_THROW_ON_ERROR | JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES
            | JSON_INVALID_UTF8_SUBSTITUTE | JSON_PRETTY_PRINT);
        file_put_contents($path . '.tmp', $text);
        rename($path . '.tmp', $path);
        flock($this->lock, LOCK_UN);
        fclose($this->lock);
    }
}

final class MMSService
{
    // Answers of the mode queries; they differ from the simulator's defaults on purpose.
    public const GRAPH_MODE = '3';
    public const AUDIO_MODE = '4';
    // A number whose SMS gateway is down: SendConfirmCode answers it with a SOAP fault.
    public const FAULT_NUMBER = '19999999999';

    public function __construct(private ServiceState $state, private string $portalBase)
    {
    }

    public function GetGraphSendMode($p): array
    {
        $this->log('GetGraphSendMode', $p);
        return ['GetGraphSendModeResult' => self::result(true, self::GRAPH_MODE)];
    }

    public function GetAudioSendMode($p): array
    {
        $this->log('GetAudioSendMode', $p);
        return ['GetAudioSendModeResult' => self::result(true, self::AUDIO_MODE)];
    }

    public function GetMobileStyle($p): array
    {
        $this->log('GetMobileStyle', $p);
        // One model with markup characters in its maker's name, one with a nil media type
        // and one with an empty one, besides Chinese text.
        $models = [
            ['manuf' => '诺基亚', 'name' => '6600', 'mediaType' => 'JPEG;GIF;PNG', 'width' => 176, 'height' => 208],
            ['manuf' => 'Sony Ericsson & <SE>', 'name' => 'K700c', 'mediaType' => null, 'width' => 176,
                'height' => 220],
            ['manuf' => '摩托罗拉', 'name' => 'E398 "x"', 'mediaType' => '', 'width' => 240, 'height' => 320],
        ];
        return ['GetMobileStyleResult' => ['tagMobileStyle' => $models]];
    }

    public function SendConfirmCode($p): array
    {
        $this->log('SendConfirmCode', $p);
        $mobile = $p->mobile ?? null;
        if ($mobile === self::FAULT_NUMBER) {
            throw new SoapFault('Server', 'SMS gateway unavailable', 'http://tempuri.org/SendConfirmCode');
        }
        if (!self::isNumber($mobile)) {
            return ['SendConfirmCodeResult' => self::result(false, '')];
        }
        $this->state->data['codes'][$mobile] = sprintf('%06d', random_int(0, 999999));
        return ['SendConfirmCodeResult' => self::result(true, '')];
    }

    public function CheckUser2($p): array
    {
        $this->log('CheckUser2', $p);
        return ['CheckUser2Result' => self::result($this->codeMatches($p->mobil ?? null, $p->password ?? null), '')];
    }

    public function AdvanceUpLoadFile($p): array
    {
        $this->log('AdvanceUpLoadFile', $p);
        $file = $p->file;
        $uploads = &$this->state->data['uploads'];
        $id = $file->ID ?? '';
        $content = $file->szContent ?? '';
        if ($id === '') {
            if ($file->beginPos !== 0) {
                return ['AdvanceUpLoadFileResult' => self::result(false, '')];
            }
            $id = sprintf('PHP-%04d', count($uploads) + 1);
            $uploads[$id] = ['smStyle' => $file->smStyle, 'strSender' => $file->strSender ?? null,
                'data' => base64_encode($content)];
            return ['AdvanceUpLoadFileResult' => self::result(true, $id)];
        }
        // A later piece continues exactly where the kept bytes end, for the same kind and sender.
        $upload = $uploads[$id] ?? null;
        if ($upload === null || $file->beginPos !== strlen(base64_decode($upload['data']))
            || $file->smStyle !== $upload['smStyle'] || ($file->strSender ?? null) !== $upload['strSender']) {
            return ['AdvanceUpLoadFileResult' => self::result(false, '')];
        }
        $uploads[$id]['data'] = base64_encode(base64_decode($upload['data']) . $content);
        return ['AdvanceUpLoadFileResult' => self::result(true, '')];
    }

    public function GetHostName($p): array
    {
        $this->log('GetHostName', $p);
        $served = self::isNumber($p->mobile ?? null);
        return ['GetHostNameResult' => self::result($served, $served ? $this->portalBase : '')];
    }

    public function GetSeqNO($p): array
    {
        $this->log('GetSeqNO', $p);
        $number = sprintf('2024%08d', ++$this->state->data['sequence']);
        $this->state->data['sequenceNumbers'][] = $number;
        return ['GetSeqNOResult' => $number];
    }

    // Confirmation-code mode: the order needs a kept upload and the code last sent to the sender;
    // the answer's text is the download code.
    public function SendColorPic($p): array
    {
        $this->log('SendColorPic', $p);
        $arg = $p->arg;
        $accepted = $this->uploadExists($arg->strSerial ?? null)
            && $this->codeMatches($arg->strSender ?? null, $arg->strPassword ?? null);
        $code = $accepted ? sprintf('%06d', random_int(0, 999999)) : '';
        $this->order('SendColorPic', $arg, $accepted, $code);
        return ['SendColorPicResult' => self::result($accepted, $code)];
    }

    public function SendColorPicSSO($p): array
    {
        return ['SendColorPicSSOResult' => $this->portalOrder('SendColorPicSSO', $p)];
    }

    public function SendColorPicMMS($p): array
    {
        return ['SendColorPicMMSResult' => $this->portalOrder('SendColorPicMMS', $p)];
    }

    public function SendColorPicHX($p): array
    {
        return ['SendColorPicHXResult' => $this->portalOrder('SendColorPicHX', $p)];
    }

    // Portal modes: the order needs a kept upload and a sequence number this service gave out.
    private function portalOrder(string $operation, $p): array
    {
        $this->log($operation, $p);
        $arg = $p->arg;
        $accepted = $this->uploadExists($arg->strSerial ?? null)
            && in_array($arg->strSerialNO ?? null, $this->state->data['sequenceNumbers'], true);
        $this->order($operation, $arg, $accepted, '');
        return self::result($accepted, '');
    }

    private function order(string $operation, $arg, bool $accepted, string $code): void
    {
        $this->state->data['orders'][] = ['operation' => $operation, 'accepted' => $accepted, 'code' => $code,
            'arg' => self::plain($arg)];
    }

    private function uploadExists(?string $id): bool
    {
        return $id !== null && isset($this->state->data['uploads'][$id]);
    }

    private function codeMatches(?string $mobile, ?string $password): bool
    {
        return $mobile !== null && $password !== null && ($this->state->data['codes'][$mobile] ?? null) === $password;
    }

    private static function isNumber(?string $text): bool
    {
        return $text !== null && preg_match('/^1[3-9][0-9]{9}$/', $text) === 1;
    }

    private static function result(bool $ok, ?string $message): array
    {
        return ['bResult' => $ok, 'strMsg' => $message];
    }

    // The parameters as PHP decoded them: null stays null, bytes become Base64.
    private function log(string $operation, $p): void
    {
        $this->state->data['calls'][] = ['operation' => $operation, 'params' => self::plain($p)];
    }

    private static function plain($value)
    {
        if (is_object($value)) {
            $value = get_object_vars($value);
        }
        if (!is_array($value)) {
            return $value;
        }
        $out = [];
        foreach ($value as $name => $item) {
            $out[$name] = $name === 'szContent' && is_string($item) ? ['base64' => base64_encode($item)] : self::plain($item);
        }
        return $out;
    }
}
